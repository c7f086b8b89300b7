/*
 * Drives the real Win32 boxes, dialogs, pointer, forms and message loop for tests, and checks what
 * the system shows against what was asked for. A modal call blocks the GUI thread, so a second
 * thread finds the open window, reads its controls and posts the button press that lets the call
 * return. Its callbacks write to locals of the blocked method, which reads them back only after
 * Stop has joined the thread. The other overrides forward to Win32Backend and record the event,
 * with test hooks run ahead of some of them.
 */
#include "tests/win32_backend/answering_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "common/files/native_path.h"
#include "common/files/path_text.h"
#include "platform/forms/application.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/form.h"
#include "platform/win32/windows_api.h"

namespace win32_test {

namespace {

using platform::FileDialogRequest;

// Control ids of the system's boxes and dialogs.
constexpr int kBoxText = 0xFFFF;
constexpr int kFileNameBox = 0x47C;    // the classic dialogs' file name (cmb13)
constexpr int kFileTypeBox = 0x470;    // their list of file types (cmb1)
constexpr int kItemNameBox = 0x480;    // the item dialog's file name (edt1)

bool HasVisibleChild(HWND parent, int id) {
  HWND child = GetDlgItem(parent, id);
  return child != nullptr && IsWindowVisible(child);
}

// A static control of icon type counts only when it is visible and really holds an icon. The
// lambda captures nothing, as a Win32 callback must, so the result travels through the LPARAM.
bool HasIcon(HWND box) {
  bool found = false;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM found_flag) -> BOOL {
        wchar_t type[16] = {};
        GetClassNameW(child, type, 16);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (lstrcmpiW(type, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
            SendMessageW(child, STM_GETICON, 0, 0) != 0) {
          *reinterpret_cast<bool*>(found_flag) = true;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Posted, not sent: the watcher thread goes on at once, even when the press makes the dialog open
// a further box that this same thread has to answer.
void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Finds, from a thread of its own, each box or dialog that the GUI thread
// opens while it waits in a modal loop, and hands it over: the first one to
// `first`, any later one to `later`.
class Watcher {
 public:
  // Must be constructed on the GUI thread, whose id is taken here, and before the modal call that
  // blocks it.
  Watcher(std::function<void(HWND)> first, std::function<void(HWND)> later)
      : gui_thread_(GetCurrentThreadId()), first_(std::move(first)), later_(std::move(later)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Watcher() { Stop(); }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // May be called again, as the destructor does after an explicit call. The join lets a running
  // callback finish, so whatever the callbacks wrote can then be read without a lock.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Reads seen_ without a lock, so call it after Stop.
  bool SawOne() const { return !seen_.empty(); }

 private:
  void Run() {
    while (!stop_) {
      std::vector<HWND> boxes;
      EnumThreadWindows(
          gui_thread_,
          [](HWND window, LPARAM list) -> BOOL {
            wchar_t type[16] = {};
            GetClassNameW(window, type, 16);
            // "#32770" is the system's window class for dialogs. One that is still hidden or
            // disabled is not put in seen_, so a later round looks at it again.
            if (lstrcmpW(type, L"#32770") == 0 && IsWindowVisible(window) && IsWindowEnabled(window)) {
              reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&boxes));
      for (HWND box : boxes) {
        if (std::find(seen_.begin(), seen_.end(), box) != seen_.end()) continue;
        // Noted before the callback runs, because a box can stay open for several rounds after its
        // press is posted and must be answered once.
        seen_.push_back(box);
        (seen_.size() == 1 ? first_ : later_)(box);
      }
      Sleep(2);
    }
  }

  DWORD gui_thread_;
  std::function<void(HWND)> first_;
  std::function<void(HWND)> later_;
  std::vector<HWND> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The labels of a filter as the dialog's list of types shows them.
std::vector<std::string> FilterLabels(const std::string& filter) {
  // A filter alternates labels and patterns between bars, so every second piece is kept:
  // "Text|*.txt|All|*.*" gives "Text" and "All". An empty filter gives no labels.
  std::vector<std::string> labels;
  std::size_t start = 0;
  for (bool label = true; start <= filter.size() && !filter.empty(); label = !label) {
    const std::size_t bar = filter.find('|', start);
    if (label) labels.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return labels;
}

struct SeenDialog {
  std::string caption;
  std::string name;  // what the name box showed
  std::vector<std::string> types;
  bool picks_folder = false;
};

}  // namespace

// Gives UTF-8 with each "\r\n" turned into "\n", so "a\r\nb" becomes "a\nb"; a lone "\r" stays.
// The buffer has one place more than the length for the terminating null, and is then cut to the
// count really copied.
std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  std::string utf8 = common::Narrow(text);
  std::string lines;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    lines += utf8[i];
  }
  return lines;
}

int AnsweringBackend::MessageBox(std::string_view text, std::string_view caption, int buttons) {
  const platform::ShownMessage asked{std::string(text), std::string(caption), buttons};
  if (on_message) on_message(asked);
  // Stays in place when no box is found, so the entry in messages shows that instead of repeating
  // the request.
  platform::ShownMessage seen{"(no box was seen)", "", 0};
  Watcher watcher(
      [&seen](HWND box) {
        seen.caption = WindowText(box);
        seen.text = WindowText(GetDlgItem(box, kBoxText));
        seen.buttons = HasVisibleChild(box, IDCANCEL) ? MB_OKCANCEL : MB_OK;
        if (HasIcon(box)) seen.buttons |= MB_ICONSTOP;
        Press(box, IDOK);
      },
      [](HWND box) { Press(box, IDOK); });
  const int answer = Win32Backend::MessageBox(text, caption, buttons);
  watcher.Stop();
  messages.push_back(seen);
  EXPECT_EQ(answer, platform::win32::kAnswerOk);
  return answer;
}

std::optional<std::string> AnsweringBackend::RunFileDialog(const FileDialogRequest& request) {
  if (on_dialog) on_dialog(request);
  dialogs.push_back(request);
  // Taken before the dialog opens, since the watcher thread needs it as soon as the window shows.
  // No answer means the dialog is to be cancelled.
  std::optional<std::string> answer = TakeDialogAnswer();
  const std::wstring typed = answer ? common::Widen(*answer) : std::wstring();
  SeenDialog seen;
  std::vector<std::string> raised;
  HWND dialog = nullptr;
  Watcher watcher(
      [&](HWND found) {
        // Kept for the later callback, which runs on the same watcher thread and so needs no lock.
        dialog = found;
        seen.caption = WindowText(found);
        // The folder picker is the item dialog; the file dialogs are the
        // classic ones.
        seen.picks_folder = GetDlgItem(found, kFileNameBox) == nullptr;
        HWND name_box = GetDlgItem(found, seen.picks_folder ? kItemNameBox : kFileNameBox);
        seen.name = name_box != nullptr ? WindowText(name_box) : "";
        if (HWND types = GetDlgItem(found, kFileTypeBox); types != nullptr && IsWindowVisible(types)) {
          const auto count = SendMessageW(types, CB_GETCOUNT, 0, 0);
          for (LRESULT i = 0; i < count; ++i) {
            const auto length = SendMessageW(types, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
            std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
            SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
            item.resize(static_cast<std::size_t>(length));
            seen.types.push_back(common::Narrow(item));
          }
        }
        // Without a name box to type in, the dialog is cancelled even if there is an answer, so
        // that the modal call still returns; the comparison at the end then fails.
        if (answer && name_box != nullptr) {
          SetWindowTextW(name_box, typed.c_str());
          Press(found, IDOK);
        } else {
          Press(found, IDCANCEL);
        }
      },
      [&](HWND box) {
        raised.push_back(WindowText(GetDlgItem(box, kBoxText)));
        // A question is answered with Yes and the dialog carries on. Any other box is dismissed
        // and the dialog behind it cancelled, as it would otherwise stay open and block the GUI
        // thread.
        if (GetDlgItem(box, IDYES) != nullptr) {
          Press(box, IDYES);
        } else {
          Press(box, IDOK);
          if (dialog != nullptr) Press(dialog, IDCANCEL);
        }
      });
  std::optional<std::string> result = Win32Backend::RunFileDialog(request);
  watcher.Stop();
  prompts.insert(prompts.end(), raised.begin(), raised.end());

  EXPECT_TRUE(watcher.SawOne()) << "no dialog was seen";
  EXPECT_EQ(seen.picks_folder, request.kind == FileDialogRequest::Kind::Folder) << seen.caption;
  if (!request.title.empty()) {
    EXPECT_EQ(seen.caption, request.title);
  }
  if (request.kind != FileDialogRequest::Kind::Folder) {
    EXPECT_EQ(seen.name, std::string(common::NamePart(request.file_name)));
    EXPECT_EQ(seen.types, FilterLabels(request.filter));
  }
  // What was typed comes back as it was: no character lost on the way. The
  // folder picker drops a separator at the end.
  std::optional<std::string> expected = answer;
  // The length test spares a drive root: "C:\" has 3 characters and keeps its separator, while
  // "C:\a\" is expected back as "C:\a".
  if (expected && request.kind == FileDialogRequest::Kind::Folder && expected->size() > 3 &&
      (expected->back() == '\\' || expected->back() == '/')) {
    expected->pop_back();
  }
  EXPECT_EQ(result, expected);
  return result;
}

void AnsweringBackend::SetCursor(int cursor) {
  Win32Backend::SetCursor(cursor);
  cursor_history.push_back(cursor);
  // System cursors are shared, so loading one again gives the same handle and the two can be
  // compared.
  const HCURSOR wanted = LoadCursorW(nullptr, cursor == platform::win32::kHourGlass ? IDC_WAIT : IDC_ARROW);
  EXPECT_EQ(GetCursor(), wanted) << "the pointer " << cursor << " is not showing";
}

void AnsweringBackend::FormCreated(platform::forms::TForm& form) {
  if (on_form_created) on_form_created(form);
  Win32Backend::FormCreated(form);
  created_forms.push_back(form.GetName());
}

void AnsweringBackend::FormVisibilityChanged(platform::forms::TForm& form) {
  Win32Backend::FormVisibilityChanged(form);
  visibility_log.push_back({form.GetName(), form.GetVisible()});
  // Checked after the base class has acted, so the real window must already agree with the form.
  EXPECT_EQ(IsWindowVisible(WindowOf(form)) != FALSE, form.GetVisible()) << form.GetName();
}

void AnsweringBackend::RunMessageLoop(platform::forms::TApplication& application) {
  if (message_loop) message_loop(application);
  // The hook may ask to quit while it runs. The real loop is entered only once a quit has been
  // requested, as it could otherwise wait without end.
  if (quit_requests > 0) Win32Backend::RunMessageLoop(application);
}

void AnsweringBackend::QuitMessageLoop() {
  ++quit_requests;
  Win32Backend::QuitMessageLoop();
}

}  // namespace win32_test
