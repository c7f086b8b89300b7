// A backend without a screen: every message box is recorded in order and
// answered OK; file dialogs take their answers from a queue (an empty queue
// cancels).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform {

struct ShownMessage {
  std::string text;
  std::string caption;
  int buttons = MB_OK;
  bool operator==(const ShownMessage&) const = default;
};

class HeadlessBackend : public Backend {
 public:
  int MessageBox(std::string_view text, std::string_view caption, int buttons) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  int Cursor() const override { return cursor_; }
  void SetCursor(int cursor) override;

  // Queues the answer of the next file dialog: a path, or nothing to cancel.
  void QueueDialogAnswer(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }

  std::vector<ShownMessage> messages;
  std::vector<FileDialogRequest> dialogs;  // every dialog shown, in order
  std::vector<int> cursor_history;         // every pointer set, in order

 private:
  std::deque<std::optional<std::string>> answers_;
  int cursor_ = crDefault;
};

}  // namespace platform
