// The Win32 window of one form: a top-level window with a child window per
// control, kept in step with the form by the backend. Clicks, close
// requests and dropped files go back to the form as its message loop would
// pass them.
#pragma once

#include <map>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/win32/form_font.h"
#include "platform/win32/handles.h"

namespace platform::win32 {

class FormWindow {
 public:
  // `cursor` is the application's pointer, which the window shows.
  FormWindow(forms::TForm& form, const int& cursor);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  HWND Handle() const { return window_; }
  // The child window of a control, or nullptr.
  HWND HandleOf(const forms::TControl& control) const;
  // The tooltip window that shows the controls' hints.
  HWND Tooltips() const { return tooltips_; }

  void SyncForm();
  void SyncVisibility();
  void SyncControl(const forms::TControl& control);

  // What the window procedure does with one message of this window.
  long long OnMessage(unsigned message, unsigned long long wparam, long long lparam);

 private:
  HWND CreateChild(const forms::TControl& control, int id);
  void ArrangeTabOrder();
  void FocusFirstControl();
  void SyncHint(const forms::TControl& control, HWND child);
  void DropFiles(void* drop);
  int Scale(int pixels) const;

  forms::TForm& form_;
  const int& cursor_;
  HWND window_ = nullptr;
  HWND tooltips_ = nullptr;
  HWND last_focus_ = nullptr;
  int dpi_ = 96;
  FormFont font_;
  std::map<const forms::TControl*, HWND> children_;
  std::map<HWND, forms::TControl*> controls_;
};

}  // namespace platform::win32
