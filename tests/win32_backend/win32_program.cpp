/*
 * Drives the real windows of the program for the window tests by sending them the messages the
 * system would send. The constructor creates the windows over the answering backend, and the other
 * methods get their handles from it. SendMessageW returns only when the window has handled the
 * message, so a test can look at the outcome right after the call. Sample names become paths under
 * one temporary folder.
 */
#include "tests/win32_backend/win32_program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files/native_path.h"
#include "shell/program.h"
#include "platform/win32/windows_api.h"

#include <shellapi.h>
#include <shlobj.h>

namespace test_support {

namespace {

// The scratch folder under which the sample names become real paths.
const std::filesystem::path& SampleRoot() {
  // Runs once, on the first call, so the folder is there before a path under it is handed out.
  static const std::filesystem::path root = [] {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvane-window-samples";
    std::filesystem::create_directories(folder);
    return folder;
  }();
  return root;
}

}  // namespace

Win32Program::Win32Program() {
  shell::CreateWindows(application);
  application.Run();  // shows the main menu; the tests drive the windows
}

void Win32Program::Click(platform::forms::TButton* button) {
  HWND window = ui.HandleOf(*button);
  // A failed ASSERT leaves only this function: the message is not sent, but the calling test goes
  // on.
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(IsWindowVisible(window)) << button->GetName() << " is not on the screen";
  SendMessageW(window, BM_CLICK, 0, 0);
}

void Win32Program::ClickWithAnswer(platform::forms::TButton* button, std::optional<std::string> answer) {
  // Queued before the click, because a dialog opened by the click needs its answer before
  // SendMessageW returns.
  ui.QueueDialogAnswer(std::move(answer));
  Click(button);
}

void Win32Program::Drop(platform::forms::TForm& form, const std::vector<std::string>& files) {
  std::wstring names;
  for (const std::string& file : files) {
    // The lone null of an empty name would end the list there and lose the names after it.
    if (file.empty()) continue;
    names += common::Widen(file);
    names += L'\0';
  }
  // One more null ends the list: "a" and "bc" become a, 0, b, c, 0, 0, which is 12 bytes after the
  // header.
  names += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  ASSERT_NE(memory, nullptr);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = POINT{200, 200};
  drop->fNC = FALSE;
  drop->fWide = TRUE;
  std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES)));
  GlobalUnlock(memory);
  // The window frees the drop with DragFinish.
  SendMessageW(ui.WindowOf(form), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void Win32Program::CloseFromTitleBar(platform::forms::TForm& form) {
  SendMessageW(ui.WindowOf(form), WM_SYSCOMMAND, SC_CLOSE, 0);
}

std::vector<std::string> Win32Program::VisibleWindows() const {
  std::vector<std::string> names;
  for (const platform::forms::TForm* form : application.Forms()) {
    const bool shown = IsWindowVisible(ui.WindowOf(*form)) != FALSE;
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(shown, form->GetVisible()) << form->GetName();
    if (shown) names.push_back(form->GetName());
  }
  return names;
}

std::string Win32Program::ShownText(const platform::forms::TControl* control) const {
  return win32_test::WindowText(ui.HandleOf(*control));
}

std::string SamplePath(const std::string& name) {
  if (name == "/") return "C:\\";
  std::string relative = name;
  while (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) relative.erase(0, 1);
  // "C:/data/a.txt" loses its drive here and the slash after it below, and ends as data\a.txt
  // under the sample root.
  if (relative.size() >= 2 && relative[1] == ':') relative.erase(0, 2);
  while (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) relative.erase(0, 1);
  std::string path = common::FromPath(SampleRoot()) + '\\';
  for (const char c : relative) path += c == '/' ? '\\' : c;
  return path;
}

std::string SampleFolder(const std::string& name) {
  const std::string path = SamplePath(name);
  std::filesystem::create_directories(common::ToPath(path));
  return path;
}

}  // namespace test_support
