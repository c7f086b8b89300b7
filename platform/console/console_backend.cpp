#include "platform/console/console_backend.h"

#include <string>

#include "common/messages.h"

namespace platform {

int ConsoleBackend::MessageBox(std::string_view text, std::string_view caption, int /*buttons*/) {
  std::string line(caption);
  line += ": ";
  for (char c : text) line += c == '\n' ? ' ' : c;
  line += '\n';
  out_ << line << std::flush;
  ++message_count_;
  return IDOK;
}

int ConsoleBackend::FileErrorBox(std::string_view path, std::string_view reason) {
  std::string text(common::kFileErrorText);
  for (const std::string_view part : {path, reason}) {
    if (part.empty()) continue;
    text += ": ";
    text += part;
  }
  ++file_error_count_;
  return MessageBox(text, common::kFileErrorCaption, MB_OKCANCEL);
}

std::optional<std::string> ConsoleBackend::RunFileDialog(const FileDialogRequest& /*request*/) { return std::nullopt; }

}  // namespace platform
