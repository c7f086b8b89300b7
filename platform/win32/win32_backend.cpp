/*
 * Connects the forms to real Win32 windows. A FormWindow is kept in windows_ for each created
 * form; a notice from a form or control is looked up there with Find and passed on, or dropped
 * when the form has no entry. Posted work goes into tasks_, and a message to a message-only window
 * makes its procedure run the queue. As that message is dispatched to the window by whichever loop
 * is running, tasks also run while a message box or file dialog is open.
 */
#include "platform/win32/win32_backend.h"

#include <cstdio>
#include <utility>

#include "platform/forms/application.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/win32/form_window.h"
#include "platform/win32/message_box.h"
#include "platform/win32/windows_api.h"

#include <commctrl.h>
#include <objbase.h>

namespace platform::win32 {

namespace {

constexpr const wchar_t* kTaskClass = L"CorvaneConvertTasks";
constexpr UINT kRunTasks = WM_APP + 1;

LRESULT CALLBACK TaskProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTasks) {
    // Null until CreateTaskWindow has stored the backend, which happens only after the window
    // exists.
    if (auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      backend->RunPostedTasks();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND CreateTaskWindow(Win32Backend& backend) {
  // A static, so the class is registered once per process; registering the same name again would
  // fail.
  static const bool registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = TaskProcedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kTaskClass;
    return RegisterClassExW(&type) != 0;
  }();
  if (!registered) return nullptr;
  HWND window = CreateWindowExW(0, kTaskClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
  if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&backend));
  return window;
}

// Keys that move between a form's controls (Tab, Shift+Tab, Enter) work as
// in a dialog; IsDialogMessage dispatches what it takes.
bool HandledAsDialogKey(const MSG& message) {
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || message.hwnd == nullptr) return false;
  // The key is usually addressed to the focused child control, while IsDialogMessageW wants the
  // window that contains the controls.
  const HWND root = GetAncestor(message.hwnd, GA_ROOT);
  return root != nullptr && IsDialogMessageW(root, const_cast<MSG*>(&message));
}

}  // namespace

Win32Backend::Win32Backend() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // S_FALSE, for COM already set up on this thread, counts as success and needs its own
  // CoUninitialize; a failure must not be followed by one.
  com_ready_ = SUCCEEDED(com);
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  task_window_ = CreateTaskWindow(*this);
}

Win32Backend::~Win32Backend() {
  // Destroys the form windows while COM is still up and cursor_, to which each holds a reference,
  // still exists; left to the member destructors they would go last.
  windows_.clear();
  if (task_window_ != nullptr) DestroyWindow(task_window_);
  if (cursor_ != crDefault) ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  if (com_ready_) CoUninitialize();
}

HWND Win32Backend::DialogOwner() const {
  for (const auto& [form, window] : windows_) {
    // Both are asked because they can differ: the screenshot tour hides windows with ShowWindow
    // without telling the form. With several visible forms the first in the map's pointer order is
    // taken.
    if (form->GetVisible() && IsWindowVisible(window->Handle())) return window->Handle();
  }
  return nullptr;
}

int Win32Backend::MessageBox(std::string_view text, std::string_view caption, int buttons) {
  return ShowMessageBox(DialogOwner(), text, caption, buttons);
}

std::optional<std::string> Win32Backend::RunFileDialog(const FileDialogRequest& request) {
  return dialogs_.Run(DialogOwner(), request);
}

void Win32Backend::SetCursor(int cursor) {
  cursor_ = cursor;
  // No message processing here: a click delivered in the middle of a batch
  // would run another handler inside this one.
  ::SetCursor(LoadCursorW(nullptr, cursor == kHourGlass ? IDC_WAIT : IDC_ARROW));
}

// The window gets cursor_ by reference, so it sees later SetCursor calls without being told.
void Win32Backend::FormCreated(forms::TForm& form) { windows_[&form] = std::make_unique<FormWindow>(form, cursor_); }

void Win32Backend::FormDestroyed(forms::TForm& form) { windows_.erase(&form); }

void Win32Backend::FormChanged(forms::TForm& form) {
  if (FormWindow* window = Find(form)) window->SyncForm();
}

void Win32Backend::FormVisibilityChanged(forms::TForm& form) {
  if (FormWindow* window = Find(form)) window->SyncVisibility();
}

void Win32Backend::ControlChanged(forms::TControl& control) {
  if (FormWindow* window = Find(control.Owner())) window->SyncControl(control);
}

void Win32Backend::RunMessageLoop(forms::TApplication& /*application*/) {
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The message has been dispatched already; going on would deliver the key twice.
    if (HandledAsDialogKey(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Backend::QuitMessageLoop() { PostQuitMessage(0); }

HWND Win32Backend::WindowOf(const forms::TForm& form) const {
  FormWindow* window = Find(form);
  return window == nullptr ? nullptr : window->Handle();
}

HWND Win32Backend::HandleOf(const forms::TControl& control) const {
  FormWindow* window = Find(control.Owner());
  return window == nullptr ? nullptr : window->HandleOf(control);
}

HWND Win32Backend::TooltipsOf(const forms::TForm& form) const {
  FormWindow* window = Find(form);
  return window == nullptr ? nullptr : window->Tooltips();
}

void Win32Backend::Post(std::function<void()> task) {
  // Queued before the message is posted, so the procedure finds it. One message may run several
  // tasks, and the messages left over then find the queue empty.
  tasks_.push_back(std::move(task));
  if (task_window_ != nullptr) PostMessageW(task_window_, kRunTasks, 0, 0);
}

void Win32Backend::RunPostedTasks() {
  while (!tasks_.empty()) {
    // Taken off the queue before it runs, since a task may open a modal loop that enters this
    // function again. With A and B queued, A's message box dispatches the message posted for B,
    // and B runs while A waits; A is not started a second time.
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // An exception must not leave through the window procedure into the system code that called
    // it, and a failed task must not keep the next ones from running.
    try {
      task();
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "CorvaneConvert: %s\n", failure.what());
    } catch (...) {
      std::fprintf(stderr, "CorvaneConvert: a posted task failed\n");
    }
  }
}

FormWindow* Win32Backend::Find(const forms::TForm& form) const {
  const auto found = windows_.find(&form);
  return found == windows_.end() ? nullptr : found->second.get();
}

}  // namespace platform::win32
