// The Qt backend with every box really shown and answered from inside its
// modal loop, as a user presses its button; file dialogs are answered from
// the queue without being shown (the real ones are checked on their own in
// qt_windows_test.cpp). What the boxes showed is recorded in the headless
// backend's record, so the window tests run unchanged on it.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/qt/qt_backend.h"

namespace qt_test {

class AnsweringBackend : public platform::qt::QtBackend, public platform::BackendRecord {
 public:
  // The caption, the text, the buttons and the stop icon are read off the
  // box, which is answered with the next of `box_answers` (IDOK or
  // IDCANCEL), OK when none is queued.
  int MessageBox(std::string_view text, std::string_view caption, int buttons) override;
  // The next queued path; nothing, or an empty path, cancels.
  std::optional<std::string> RunFileDialog(const platform::FileDialogRequest& request) override;
  void SetCursor(int cursor) override;
  void FormCreated(platform::forms::TForm& form) override;
  void FormVisibilityChanged(platform::forms::TForm& form) override;
  // Runs `message_loop` in place of the real loop, which the tests of
  // qt_windows_test.cpp run on a plain Qt backend.
  void RunMessageLoop(platform::forms::TApplication& application) override;
  void QuitMessageLoop() override { ++quit_requests; }

  std::deque<int> box_answers;
};

// What a control's widget shows.
std::string WidgetText(const QWidget* widget);

}  // namespace qt_test
