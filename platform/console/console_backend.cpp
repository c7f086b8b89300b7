#include "platform/console/console_backend.h"

#include <string>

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

std::optional<std::string> ConsoleBackend::RunFileDialog(const FileDialogRequest& /*request*/) {
  if (answers_.empty()) return std::nullopt;
  auto answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

}  // namespace platform
