// A backend without a screen: every message box is recorded in order and
// answered OK; file dialogs take their answers from a queue (an empty queue
// cancels). Forms are recorded as they are created and shown or hidden; the
// message loop is a function the test supplies.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"

namespace platform {

struct ShownMessage {
  std::string text;
  std::string caption;
  int buttons = MB_OK;
  bool operator==(const ShownMessage&) const = default;
};

// A form shown or hidden.
struct VisibilityChange {
  std::string form;
  bool visible = false;
  bool operator==(const VisibilityChange&) const = default;
};

// What a test backend records of the calls made on it, and the answers and
// hooks a test gives it: the same names on every backend the window tests
// run on.
class BackendRecord {
 public:
  // Queues the answer of the next file dialog: a path, or nothing to cancel.
  void QueueDialogAnswer(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }
  // Drops the answers no dialog has taken.
  void ClearDialogAnswers() { answers_.clear(); }
  // The next queued answer, taken off the queue; nothing when none is queued.
  std::optional<std::string> TakeDialogAnswer();
  // The texts of the boxes shown so far, in order.
  std::vector<std::string> MessageTexts() const;

  std::vector<ShownMessage> messages;
  std::vector<FileDialogRequest> dialogs;  // every dialog shown, in order
  std::vector<int> cursor_history;         // every pointer set, in order
  std::vector<std::string> created_forms;  // names, in creation order
  std::vector<VisibilityChange> visibility_log;
  int quit_requests = 0;

  // Hooks a test may set; each may throw to make that step fail. They run
  // before the step is recorded.
  std::function<void(const ShownMessage&)> on_message;
  std::function<void(const FileDialogRequest&)> on_dialog;
  std::function<void(const forms::TForm&)> on_form_created;
  // What the message loop does, e.g. click buttons and close the main form.
  std::function<void(forms::TApplication&)> message_loop;

 private:
  std::deque<std::optional<std::string>> answers_;
};

class HeadlessBackend : public Backend, public BackendRecord {
 public:
  int MessageBox(std::string_view text, std::string_view caption, int buttons) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  int Cursor() const override { return cursor_; }
  void SetCursor(int cursor) override;
  void FormCreated(forms::TForm& form) override;
  void FormVisibilityChanged(forms::TForm& form) override;
  void RunMessageLoop(forms::TApplication& application) override;
  void QuitMessageLoop() override { ++quit_requests; }

 private:
  int cursor_ = crDefault;
};

}  // namespace platform
