/*
 * Keeps a native window and its child windows in step with a form, and hands user input back to
 * that form. The constructor creates the windows, fills the maps between controls and handles in
 * both directions, and then copies the form's state across with the Sync methods. In the other
 * direction, messages reach OnMessage through the window procedure, and clicks, close requests and
 * drops run inside the application's Dispatch. Positions and sizes are scaled from 96 dpi to the
 * screen's dpi, which is read once at construction.
 */
#include "platform/win32/form_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/application.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/window_placement.h"
#include "platform/win32/windows_api.h"

#include <commctrl.h>
#include <shellapi.h>

namespace platform::win32 {

namespace {

using Kind = forms::TControl::Kind;

constexpr const wchar_t* kFormClass = L"CorvaneConvertForm";
constexpr int kFirstControlId = 100;
// The program's icon in its resources.
constexpr int kIconResource = 1;

// CreateWindowExW passes the FormWindow along as its last argument, and WM_NCCREATE stores it in
// the window's user data. Until that call returns, window_ is still null and Handle() doesn't
// match, so messages sent during creation get the default treatment and OnMessage never meets a
// half-built object.
LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form_window = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form_window == nullptr || form_window->Handle() != window) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return form_window->OnMessage(message, wparam, lparam);
}

void RegisterFormClass() {
  // The static makes registration run once, however many forms are created; a failed attempt is
  // remembered too, and each later form throws as well.
  static const bool registered = [] {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = FormProcedure;
    type.hInstance = instance;
    type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    if (type.hIcon == nullptr) type.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    type.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class background given as a system colour has to be the colour's index plus one.
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kFormClass;
    return RegisterClassExW(&type) != 0;
  }();
  if (!registered) throw forms::Exception("cannot register the window class");
}

// Tab moves on out of a multi-line box too, as in every other control.
LRESULT CALLBACK TabLeavesBox(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR /*id*/,
                              DWORD_PTR /*data*/) {
  // The box answers first, then the flags claiming Tab are removed from its answer, so that dialog
  // navigation gets the key. lparam is null when the question isn't about a particular key; that
  // answer is left as it is.
  LRESULT result = DefSubclassProc(window, message, wparam, lparam);
  if (message == WM_GETDLGCODE) {
    const auto* key = reinterpret_cast<const MSG*>(lparam);
    if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB) {
      result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    }
  }
  return result;
}

bool IsMultiLineBox(const forms::TControl& control) {
  return control.GetKind() == Kind::RichEdit && static_cast<const forms::TRichEdit&>(control).GetMultiLine();
}

}  // namespace

FormWindow::FormWindow(forms::TForm& form, const int& cursor) : form_(form), cursor_(cursor) {
  RegisterFormClass();
  const HDC screen = GetDC(nullptr);
  dpi_ = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  if (dpi_ <= 0) dpi_ = 96;

  window_ = CreateWindowExW(0, kFormClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) throw forms::Exception("cannot create the window " + form.GetName());
  tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (tooltips_ != nullptr) SendMessageW(tooltips_, TTM_SETMAXTIPWIDTH, 0, Scale(400));

  int id = kFirstControlId;
  // The maps must be filled before the calls below, since ArrangeTabOrder and SyncForm find the
  // child windows through them.
  for (forms::TControl* control : form.Controls()) {
    HWND child = CreateChild(*control, id++);
    children_[control] = child;
    controls_[child] = control;
  }
  ArrangeTabOrder();
  DragAcceptFiles(window_, form.AcceptsDroppedFiles() ? TRUE : FALSE);
  SyncForm();
}

FormWindow::~FormWindow() {
  if (window_ != nullptr) {
    // Clearing the user data first sends the messages that DestroyWindow causes to the default
    // procedure instead of to an object being destroyed.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);  // also its children and the tooltip window it owns
  }
}

// Rounds to the nearest pixel: 100 at 144 dpi gives 150, and at 96 dpi values stay unchanged.
int FormWindow::Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

HWND FormWindow::CreateChild(const forms::TControl& control, int id) {
  const wchar_t* type = L"STATIC";
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD extended = 0;
  switch (control.GetKind()) {
    case Kind::Label:
      style |= SS_LEFT | SS_NOPREFIX;
      break;
    case Kind::Button:
      type = L"BUTTON";
      style |= BS_PUSHBUTTON;
      break;
    case Kind::RichEdit:
      type = L"EDIT";
      extended = WS_EX_CLIENTEDGE;
      style |= IsMultiLineBox(control) ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL : ES_AUTOHSCROLL;
      break;
  }
  if (control.GetKind() != Kind::Label && control.GetTabOrder() >= 0) style |= WS_TABSTOP;
  HWND child = CreateWindowExW(extended, type, L"", style, 0, 0, 0, 0, window_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (child == nullptr) throw forms::Exception("cannot create the control " + control.GetName());
  if (IsMultiLineBox(control)) SetWindowSubclass(child, TabLeavesBox, 1, 0);
  if (control.GetKind() == Kind::RichEdit) SendMessageW(child, EM_SETLIMITTEXT, 0, 0);  // as much as memory holds
  return child;
}

HWND FormWindow::HandleOf(const forms::TControl& control) const {
  const auto found = children_.find(&control);
  return found == children_.end() ? nullptr : found->second;
}

// The Tab key follows the order of the child windows; those reached with it
// go first, in their tab order.
void FormWindow::ArrangeTabOrder() {
  std::vector<const forms::TControl*> order;
  for (const forms::TControl* control : form_.Controls()) {
    if (control->GetTabOrder() >= 0 && control->GetKind() != Kind::Label) order.push_back(control);
  }
  // The sort is stable, so controls with equal tab orders keep their order in the form.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->GetTabOrder() < b->GetTabOrder(); });
  HWND after = HWND_TOP;
  for (const forms::TControl* control : order) {
    HWND child = HandleOf(*control);
    // Each window goes directly behind the one before it, starting from the top. Tab orders 2, 0,
    // 1 thus put the second control first, then the third, then the first.
    SetWindowPos(child, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = child;
  }
}

void FormWindow::SyncForm() {
  SetWindowTextW(window_, Widen(form_.GetCaption()).c_str());
  // This deletes the fonts the windows are using, so the window, the tooltip and, through
  // SyncControl below, the controls are all given the new handles.
  font_.Set(form_.GetFontName(), form_.GetFontHeight(), dpi_);
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Regular()), FALSE);
  if (tooltips_ != nullptr) SendMessageW(tooltips_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Regular()), FALSE);
  // The form's bounds are the outer ones, frame included. Scaled for the
  // screen's dpi, a window may no longer fit where the form puts it.
  const int left = Scale(form_.GetLeft());
  const int top = Scale(form_.GetTop());
  const RECT bounds = OnWorkArea(RECT{left, top, left + Scale(form_.GetWidth()), top + Scale(form_.GetHeight())});
  SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  for (const auto& [control, child] : children_) SyncControl(*control);
}

void FormWindow::SyncVisibility() {
  if (form_.GetVisible()) {
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetActiveWindow(window_);
    // Focus that is already on a control of this window stays there; only otherwise does it move
    // to the first control.
    const HWND focus = GetFocus();
    if (focus == nullptr || !IsChild(window_, focus)) FocusFirstControl();
  } else {
    ShowWindow(window_, SW_HIDE);
  }
}

void FormWindow::SyncControl(const forms::TControl& control) {
  HWND child = HandleOf(control);
  if (child == nullptr) return;
  // Edit controls break lines only at CR LF, so their text is converted; other captions are passed
  // on unchanged apart from the encoding.
  const std::wstring text = control.GetKind() == Kind::RichEdit ? WithCrLf(control.GetText()) : Widen(control.GetText());
  SetWindowTextW(child, text.c_str());
  const HFONT font = control.GetBold() ? font_.Bold() : font_.Regular();
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);

  int width = Scale(control.GetWidth());
  int height = Scale(control.GetHeight());
  if (control.GetKind() == Kind::Label) {
    // Sized to its caption in the form's font.
    const HDC dc = GetDC(child);
    // Text is measured in the font selected into the device context, which WM_SETFONT doesn't
    // change, so the font is selected here and the previous one put back before release.
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    TEXTMETRICW metrics{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(child, dc);
    width = extent.cx;
    // The height comes from the font, not the text, so a label with an empty caption still has the
    // height of a line.
    height = metrics.tmHeight;
  }
  SetWindowPos(child, nullptr, Scale(control.GetLeft()), Scale(control.GetTop()), width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // SW_SHOWNA shows the control without activating it, so a sync doesn't disturb the active
  // window.
  ShowWindow(child, control.GetVisible() ? SW_SHOWNA : SW_HIDE);
  SyncHint(control, child);
}

void FormWindow::SyncHint(const forms::TControl& control, HWND child) {
  if (tooltips_ == nullptr) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(child);
  // The old entry is removed first, so repeated syncs don't register the control twice, and a hint
  // that was emptied or turned off disappears.
  SendMessageW(tooltips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (!control.GetShowHint() || control.GetHint().empty()) return;
  std::wstring hint = Widen(control.GetHint());
  tool.lpszText = hint.data();
  SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void FormWindow::FocusFirstControl() {
  const forms::TControl* first = nullptr;
  for (const forms::TControl* control : form_.Controls()) {
    if (control->GetTabOrder() < 0 || control->GetKind() == Kind::Label || !control->GetVisible()) continue;
    // The strict comparison lets the earlier control win a tie, which matches the stable sort in
    // ArrangeTabOrder.
    if (first == nullptr || control->GetTabOrder() < first->GetTabOrder()) first = control;
  }
  if (first != nullptr) SetFocus(HandleOf(*first));
}

void FormWindow::DropFiles(void* drop) {
  const auto handle = static_cast<HDROP>(drop);
  std::vector<std::string> files;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(handle, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(handle, i, nullptr, 0);
    // The reported length leaves out the ending NUL, which the second call writes; hence one
    // character more here, trimmed off again by the resize.
    std::wstring path(length + 1, L'\0');
    const UINT copied = DragQueryFileW(handle, i, path.data(), length + 1);
    path.resize(copied);
    files.push_back(Narrow(path));
  }
  // Frees the drop handle, so the paths have to be copied out before this.
  DragFinish(handle);
  // The list is captured by reference, so this relies on Dispatch running the call before it
  // returns.
  form_.Application().Dispatch([this, &files] { form_.DropFiles(files); });
}

long long FormWindow::OnMessage(unsigned message, unsigned long long wparam, long long lparam) {
  switch (message) {
    case WM_COMMAND:
      // A nonzero lparam is the handle of the control that sent the notification; menus and
      // accelerators send zero. The kind is checked before the cast to TButton.
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
        const auto found = controls_.find(reinterpret_cast<HWND>(lparam));
        if (found != controls_.end() && found->second->GetKind() == Kind::Button) {
          auto* button = static_cast<forms::TButton*>(found->second);
          form_.Application().Dispatch([button] { button->Click(); });
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      // The form decides what a close request does; the window follows it.
      form_.Application().Dispatch([this] { form_.Close(); });
      // Returning here keeps the message from DefWindowProcW, which would destroy the window while
      // the form still refers to it.
      return 0;
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<void*>(wparam));
      return 0;
    case WM_SETCURSOR:
      if (cursor_ == kHourGlass) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        // A child's default handling offers this message to its parent first, so returning TRUE
        // keeps the wait cursor over the controls too.
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // On deactivation the focused control is noted, and on activation it gets the focus back. If
      // none was noted, or it is hidden by now, the first control in tab order takes it.
      // Activation returns without DefWindowProcW, which would put the focus on the form window
      // itself.
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) last_focus_ = focus;
      } else if (last_focus_ != nullptr && IsWindowVisible(last_focus_)) {
        SetFocus(last_focus_);
        return 0;
      } else {
        FocusFirstControl();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace platform::win32
