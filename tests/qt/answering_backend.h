// The Qt backend with answers given in advance, so that a test never blocks
// on a modal box or dialog: a queued answer is returned at once, and the
// box or dialog is recorded instead of shown. Without one queued, the real
// box or dialog comes up.
#pragma once

#include <QApplication>
#include <QCursor>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/qt_backend.h"

namespace qt_test {

// A box answered from the queue.
struct AnsweredMessage {
  std::string text;
  std::string caption;
  int flags = 0;
  bool busy = false;  // the busy pointer was showing when the box came
  bool operator==(const AnsweredMessage&) const = default;
};

class AnsweringBackend : public platform::qt::QtBackend {
 public:
  // The next box is answered with `answer` (IDOK or IDCANCEL).
  void SetNextAnswer(int answer) { answers_.push_back(answer); }
  // The next dialog returns `name`; nothing, or an empty name, cancels it.
  void SetNextFileName(std::optional<std::string> name) { names_.push_back(std::move(name)); }

  // What was answered from the queues since the last call, in order.
  std::vector<AnsweredMessage> TakeAnsweredMessages() { return std::exchange(answered_messages_, {}); }
  std::vector<platform::FileDialogRequest> TakeAnsweredDialogs() { return std::exchange(answered_dialogs_, {}); }

  int MessageBox(std::string_view text, std::string_view caption, int buttons) override {
    if (answers_.empty()) return QtBackend::MessageBox(text, caption, buttons);
    const int answer = answers_.front();
    answers_.pop_front();
    const QCursor* pointer = QApplication::overrideCursor();
    answered_messages_.push_back(
        {std::string(text), std::string(caption), buttons, pointer != nullptr && pointer->shape() == Qt::WaitCursor});
    return answer;
  }

  std::optional<std::string> RunFileDialog(const platform::FileDialogRequest& request) override {
    if (names_.empty()) return QtBackend::RunFileDialog(request);
    std::optional<std::string> name = std::move(names_.front());
    names_.pop_front();
    answered_dialogs_.push_back(request);
    if (!name || name->empty()) return std::nullopt;
    Dialogs().Remember(request, *name);
    return name;
  }

 private:
  std::deque<int> answers_;
  std::deque<std::optional<std::string>> names_;
  std::vector<AnsweredMessage> answered_messages_;
  std::vector<platform::FileDialogRequest> answered_dialogs_;
};

}  // namespace qt_test
