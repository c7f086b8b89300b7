// CorvaneConvert.exe end to end, driven from another process as a user
// drives it: the main menu, the data window, a destination folder, two
// reports, Process, Clear all, Exit, and closing the menu. Each dialog is
// answered by finding its window and typing into it. The program is named by
// CORVANE_DESKTOP_PROGRAM; the data files must be the expected bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common/native_path.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "platform/win32/windows_api.h"

namespace {

constexpr DWORD kPatience = 30000;  // milliseconds to wait for any one step

bool WaitFor(const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + kPatience;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    Sleep(5);
  }
  return true;
}

std::string Text(HWND window) {
  wchar_t text[4096] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  std::string lines;
  for (const char c : common::Narrow(text)) {
    if (c != '\r') lines += c;
  }
  return lines;
}

std::wstring ClassOf(HWND window) {
  wchar_t type[64] = {};
  GetClassNameW(window, type, 64);
  return type;
}

// A visible top-level window of the process, of that class and caption
// (any caption when empty).
HWND TopWindow(DWORD process, const std::wstring& type, const std::string& caption) {
  struct Search {
    DWORD process;
    const std::wstring& type;
    const std::string& caption;
    HWND found = nullptr;
  } search{process, type, caption};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s.process || !IsWindowVisible(window) || ClassOf(window) != s.type) return TRUE;
        if (!s.caption.empty() && Text(window) != s.caption) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> Children(HWND parent, const std::wstring& type) {
  struct Search {
    const std::wstring& type;
    std::vector<HWND> found;
  } search{type, {}};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        if (IsWindowVisible(child) && ClassOf(child) == s.type) s.found.push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND Button(HWND window, const std::string& caption) {
  for (HWND button : Children(window, L"Button")) {
    if (Text(button) == caption) return button;
  }
  return nullptr;
}

class Desktop {
 public:
  explicit Desktop(const std::wstring& program) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + program + L"\"";
    started_ = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_) != FALSE;
  }
  ~Desktop() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool Started() const { return started_; }
  HWND Window(const std::string& caption) const { return TopWindow(process_.dwProcessId, L"CorvaneConvertForm", caption); }
  HWND WaitForWindow(const std::string& caption) const {
    HWND found = nullptr;
    WaitFor([&] { return (found = Window(caption)) != nullptr; });
    return found;
  }

  // Presses the button without waiting for what it starts.
  static void Press(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

  // The dialog that the program shows next: the path typed into its name
  // box, then Open.
  bool Answer(const std::string& path) const {
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = TopWindow(process_.dwProcessId, L"#32770", "")) != nullptr; })) return false;
    HWND name = GetDlgItem(dialog, 0x47C);           // the file dialogs' name box
    if (name == nullptr) name = GetDlgItem(dialog, 0x480);  // the folder picker's
    if (name == nullptr) return false;
    const std::wstring wide = common::Widen(path);
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
  }

  // The exit code, once the program has ended.
  DWORD WaitForExit() const {
    if (WaitForSingleObject(process_.hProcess, kPatience) != WAIT_OBJECT_0) return 259;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

const std::string kMenu = "Converting Agilent Corvane to Corvane4";
const std::string kDataWindow = "Convert Agilent Data Files (3/9/06)";

// Two reports copied into data folders of these names, converted into the
// destination folder.
struct Folders {
  const char* name;
  std::string first_folder;
  std::string second_folder;
  std::string destination;
};

void PrintTo(const Folders& folders, std::ostream* os) { *os << folders.name; }

class DesktopProgram : public ::testing::TestWithParam<Folders> {};

TEST_P(DesktopProgram, ConvertsTwoReportsAndEndsWithZero) {
  const char* program = std::getenv("CORVANE_DESKTOP_PROGRAM");
  ASSERT_NE(program, nullptr) << "CORVANE_DESKTOP_PROGRAM names CorvaneConvert.exe";
  const Folders& run = GetParam();
  test_support::TempDir scratch;
  const std::string reports = common::FromPath(scratch.Path());
  const std::string first = reports + "\\" + run.first_folder + "\\epatemp.txt";
  const std::string second = reports + "\\" + run.second_folder + "\\EPATEMP.TXT";
  const std::string out = reports + "\\" + run.destination;
  std::filesystem::create_directories(common::ToPath(out));
  for (const auto& [fixture, report] :
       {std::pair{"reports/0309A/A0309001.D/epatemp.txt", first}, {"reports/0309A/A0309002.D/EPATEMP.TXT", second}}) {
    std::filesystem::create_directories(common::ToPath(report).parent_path());
    std::filesystem::copy_file(common::ToPath(test_support::Fixture(fixture)), common::ToPath(report));
  }

  Desktop desktop(common::Widen(program));
  ASSERT_TRUE(desktop.Started());
  HWND menu = desktop.WaitForWindow(kMenu);
  ASSERT_NE(menu, nullptr) << "the main menu did not show";
  Desktop::Press(Button(menu, "Start"));
  HWND data = desktop.WaitForWindow(kDataWindow);
  ASSERT_NE(data, nullptr) << "the data window did not show";
  EXPECT_FALSE(IsWindowVisible(menu));

  std::vector<HWND> edits = Children(data, L"Edit");
  ASSERT_EQ(edits.size(), 2U);
  const bool first_is_list = (GetWindowLongW(edits[0], GWL_STYLE) & ES_MULTILINE) != 0;
  HWND list = first_is_list ? edits[0] : edits[1];
  HWND destination = first_is_list ? edits[1] : edits[0];

  Desktop::Press(Button(data, "Destination folder"));
  ASSERT_TRUE(desktop.Answer(out));
  ASSERT_TRUE(WaitFor([&] { return Text(destination) == out + "\\"; })) << Text(destination);
  Desktop::Press(Button(data, "Add file"));
  ASSERT_TRUE(desktop.Answer(first));
  Desktop::Press(Button(data, "Add file"));
  ASSERT_TRUE(desktop.Answer(second));
  ASSERT_TRUE(WaitFor([&] { return Text(list) == first + "\n" + second + "\n"; })) << Text(list);

  Desktop::Press(Button(data, "Process"));
  const auto status = [&] {
    for (HWND label : Children(data, L"Static")) {
      if (Text(label) == "Processing Complete") return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitFor(status)) << "no \"Processing Complete\"";
  const auto name_of = [](const std::string& folder) { return folder.substr(0, folder.rfind('.')) + ".txt"; };
  EXPECT_EQ(test_support::Snapshot(out),
            (std::map<std::string, std::string>{
                {name_of(run.first_folder),
                 test_support::ReadBytes(test_support::Fixture("reports/expected/A0309001.txt"))},
                {name_of(run.second_folder),
                 test_support::ReadBytes(test_support::Fixture("reports/expected/A0309002.txt"))}}));

  Desktop::Press(Button(data, "Clear all"));
  ASSERT_TRUE(WaitFor([&] { return Text(list).empty() && Text(destination).empty(); }));
  Desktop::Press(Button(data, "Exit"));
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(menu) && !IsWindowVisible(data); }));
  PostMessageW(menu, WM_CLOSE, 0, 0);
  EXPECT_EQ(desktop.WaitForExit(), 0U);
}

// The manifest (visual styles, DPI awareness, long paths), the icon and the
// version, as Windows reads them off the file.
TEST(DesktopProgramFile, CarriesItsManifestIconAndVersion) {
  const char* program = std::getenv("CORVANE_DESKTOP_PROGRAM");
  ASSERT_NE(program, nullptr);
  const std::wstring path = common::Widen(program);
  HMODULE image = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  HRSRC manifest = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(manifest, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, manifest)));
  const std::string text(bytes, SizeofResource(image, manifest));
  for (const char* wanted : {"Microsoft.Windows.Common-Controls", "<dpiAware", "<longPathAware"}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }
  EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr);  // RT_GROUP_ICON
  FreeLibrary(image);

  DWORD ignored = 0;
  std::vector<char> version(GetFileVersionInfoSizeW(path.c_str(), &ignored));
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
  wchar_t* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(version.data(), L"\\StringFileInfo\\040904B0\\ProductName",
                             reinterpret_cast<void**>(&value), &length));
  EXPECT_EQ(common::Narrow(value), "CorvaneConvert");
  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>((CORVANE_VERSION_MAJOR << 16) | CORVANE_VERSION_MINOR));
}

INSTANTIATE_TEST_SUITE_P(Runs, DesktopProgram,
                         ::testing::Values(Folders{"Plain", "A0309001.D", "A0309002.D", "out"},
                                           // German, Polish and Japanese names, through the dialogs, the
                                           // boxes' texts and every file call.
                                           Folders{"OutsideAscii", "Köln Ühlenbrück.D", "Łódź próbka źdźbło.D",
                                                   "出力 Ausgabe"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
