// The Win32 backend with every box and dialog really shown and answered by
// finding its window, as a user would: a watcher thread finds the box or
// dialog that the call opened, reads what it shows, types the queued answer
// into a file dialog and presses its button. What the real windows showed is
// recorded in the headless backend's record, so the window tests run
// unchanged on either.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/win32/win32_backend.h"

namespace win32_test {

class AnsweringBackend : public platform::win32::Win32Backend, public platform::BackendRecord {
 public:
  // Every box is answered OK. The caption, the text (line feeds for the
  // system's CR LF), the buttons and the stop icon are read off the box.
  int MessageBox(std::string_view text, std::string_view caption, int buttons) override;
  // The dialog is checked against the request (title, preset name, filter,
  // kind) and answered with the next queued path, typed into it, or
  // cancelled when none is queued. A box the dialog raises over itself (the
  // question before replacing a file) is answered Yes and kept in prompts.
  std::optional<std::string> RunFileDialog(const platform::FileDialogRequest& request) override;
  void SetCursor(int cursor) override;
  void FormCreated(platform::forms::TForm& form) override;
  void FormVisibilityChanged(platform::forms::TForm& form) override;
  // Runs `message_loop` and then the real loop until the quit it asked for.
  void RunMessageLoop(platform::forms::TApplication& application) override;
  void QuitMessageLoop() override;

  std::vector<std::string> prompts;  // boxes raised by a dialog, their texts
};

// What a window shows, each CR LF read as a line feed.
std::string WindowText(HWND window);

}  // namespace win32_test
