#include "platform/console/console_backend.h"

#include <string>

#include "common/messages.h"

namespace platform {

namespace {

void AppendAsOneLine(std::string& line, std::string_view text) {
  for (char c : text) line += c == '\n' ? ' ' : c;
}

}  // namespace

int ConsoleBackend::MessageBox(std::string_view text, std::string_view caption, int /*buttons*/) {
  std::string line(caption);
  line += ": ";
  AppendAsOneLine(line, text);
  line += '\n';
  out_ << line << std::flush;
  ++message_count_;
  return IDOK;
}

int ConsoleBackend::FileErrorBox(std::string_view path, std::string_view reason) {
  std::string line(common::kFileErrorCaption);
  line += ": ";
  line += common::kFileErrorText;
  if (!path.empty()) {
    line += ": ";
    AppendAsOneLine(line, path);
  }
  if (!reason.empty()) {
    line += ": ";
    AppendAsOneLine(line, reason);
  }
  line += '\n';
  out_ << line << std::flush;
  ++message_count_;
  ++file_error_count_;
  return IDOK;
}

std::optional<std::string> ConsoleBackend::RunFileDialog(const FileDialogRequest& /*request*/) { return std::nullopt; }

}  // namespace platform
