// The batch command's backend: every message box becomes one line on a
// stream, "Caption: text" with each line feed of the text shown as a space.
// Dialogs are never shown: each takes the next queued answer, and cancels
// when none is queued.
#pragma once

#include <deque>
#include <ostream>

#include "platform/backend.h"

namespace platform {

class ConsoleBackend : public Backend {
 public:
  explicit ConsoleBackend(std::ostream& out) : out_(out) {}

  int MessageBox(std::string_view text, std::string_view caption, int buttons) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  int Cursor() const override { return cursor_; }
  void SetCursor(int cursor) override { cursor_ = cursor; }

  void QueueDialogAnswer(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }

  long long MessageCount() const { return message_count_; }

 private:
  std::deque<std::optional<std::string>> answers_;
  std::ostream& out_;
  long long message_count_ = 0;
  int cursor_ = crDefault;
};

}  // namespace platform
