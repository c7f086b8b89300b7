#include "platform/headless/headless_backend.h"

namespace platform {

int HeadlessBackend::MessageBox(std::string_view text, std::string_view caption, int buttons) {
  messages.push_back({std::string(text), std::string(caption), buttons});
  return IDOK;
}

std::optional<std::string> HeadlessBackend::RunFileDialog(const FileDialogRequest& request) {
  dialogs.push_back(request);
  if (answers_.empty()) return std::nullopt;
  auto answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void HeadlessBackend::SetCursor(int cursor) {
  cursor_ = cursor;
  cursor_history.push_back(cursor);
}

}  // namespace platform
