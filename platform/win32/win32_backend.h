// The native Win32 backend: real windows for the forms, the system's message
// boxes and file dialogs, the busy pointer and the Windows message loop. W
// functions only; texts are UTF-8 inside and UTF-16 at every call.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/backend.h"
#include "platform/win32/file_dialog.h"
#include "platform/win32/handles.h"

namespace platform::win32 {

class FormWindow;

class Win32Backend : public Backend {
 public:
  // Sets up COM for the folder dialog and the common controls.
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  int MessageBox(std::string_view text, std::string_view caption, int buttons) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  int Cursor() const override { return cursor_; }
  void SetCursor(int cursor) override;

  void FormCreated(forms::TForm& form) override;
  void FormDestroyed(forms::TForm& form) override;
  void FormChanged(forms::TForm& form) override;
  void FormVisibilityChanged(forms::TForm& form) override;
  void ControlChanged(forms::TControl& control) override;
  void RunMessageLoop(forms::TApplication& application) override;
  void QuitMessageLoop() override;

  // The window of a form, the child window of a control and the tooltip
  // window of a form (nullptr if none).
  HWND WindowOf(const forms::TForm& form) const;
  HWND HandleOf(const forms::TControl& control) const;
  HWND TooltipsOf(const forms::TForm& form) const;

  // Runs `task` on this thread from the message loop, or from a modal loop
  // running inside it.
  void Post(std::function<void()> task);
  // Runs the tasks posted so far; called by the message window.
  void RunPostedTasks();

 private:
  // The window a box or dialog belongs to: the visible form, if any.
  HWND DialogOwner() const;
  FormWindow* Find(const forms::TForm& form) const;

  std::map<const forms::TForm*, std::unique_ptr<FormWindow>> windows_;
  FileDialogs dialogs_;
  std::deque<std::function<void()>> tasks_;
  HWND task_window_ = nullptr;
  int cursor_ = crDefault;
  bool com_ready_ = false;
};

}  // namespace platform::win32
