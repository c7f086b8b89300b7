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

#include "common/files/native_path.h"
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

// The standard handles that a program is started with.
struct StandardHandles {
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

class Desktop {
 public:
  // `arguments` as they follow the program's name on the command line. With
  // `handles`, those are the program's standard handles (none, when null);
  // without, it gets what Windows gives a program started from this one.
  explicit Desktop(const std::wstring& program, const std::wstring& arguments = L"",
                   const StandardHandles* handles = nullptr) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (handles != nullptr) {
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdOutput = handles->output;
      startup.hStdError = handles->error;
    }
    std::wstring command = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // Under wine a start right after this process gave up its console may
    // fail while the console goes away: tried again a few times.
    for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
      if (attempt > 0) Sleep(200);
      started_ = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, handles != nullptr ? TRUE : FALSE,
                                0, nullptr, nullptr, &startup, &process_) != FALSE;
      if (!started_) start_error_ = GetLastError();
    }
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
  // Why it did not start: the system's error code.
  DWORD StartError() const { return start_error_; }
  HWND Window(const std::string& caption) const { return TopWindow(process_.dwProcessId, L"CorvaneConvertForm", caption); }
  HWND WaitForWindow(const std::string& caption) const {
    HWND found = nullptr;
    WaitFor([&] { return (found = Window(caption)) != nullptr; });
    return found;
  }

  // Presses the button without waiting for what it starts.
  static void Press(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

  // The box or dialog that the program shows next, or nullptr.
  HWND WaitForDialog() const {
    HWND dialog = nullptr;
    WaitFor([&] { return (dialog = TopWindow(process_.dwProcessId, L"#32770", "")) != nullptr; });
    return dialog;
  }

  // The dialog that the program shows next: the path typed into its name
  // box, then Open.
  bool Answer(const std::string& path) const {
    HWND dialog = WaitForDialog();
    if (dialog == nullptr) return false;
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
  DWORD start_error_ = 0;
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
  ASSERT_TRUE(desktop.Started()) << "error " << desktop.StartError();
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

// One end of an inheritable pipe for a program's standard handle; what the
// program wrote, once it has ended. Read without waiting for the pipe's end:
// a process that the program starts (under wine, the desktop's) may hold the
// handle on.
class CaughtOutput {
 public:
  CaughtOutput() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (CreatePipe(&read_, &write_, &inherit, 0)) SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
  }
  ~CaughtOutput() {
    if (read_ != nullptr) CloseHandle(read_);
    if (write_ != nullptr) CloseHandle(write_);
  }
  CaughtOutput(const CaughtOutput&) = delete;
  CaughtOutput& operator=(const CaughtOutput&) = delete;

  HANDLE WriteEnd() const { return write_; }
  std::string Text() const {
    std::string text;
    DWORD waiting = 0;
    while (PeekNamedPipe(read_, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
      std::string chunk(waiting, '\0');
      DWORD got = 0;
      if (!ReadFile(read_, chunk.data(), waiting, &got, nullptr)) break;
      text.append(chunk, 0, got);
    }
    return text;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

// What this process's console shows, each line's trailing blanks left out.
std::string ConsoleText() {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return "(no console)";
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  GetConsoleScreenBufferInfo(console, &screen);
  std::string text;
  for (SHORT row = 0; row <= screen.dwCursorPosition.Y; ++row) {
    std::wstring line(static_cast<std::size_t>(screen.dwSize.X), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(console, line.data(), static_cast<DWORD>(line.size()), COORD{0, row}, &got);
    line.resize(got);
    line.erase(line.find_last_not_of(L' ') + 1);
    text += common::Narrow(line) + "\n";
  }
  CloseHandle(console);
  return text;
}

std::wstring DesktopProgramPath() {
  const char* program = std::getenv("CORVANE_DESKTOP_PROGRAM");
  return program == nullptr ? L"" : common::Widen(program);
}

const std::string kUsage = "Usage: CorvaneConvert [--help | --version]\r\n";

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// Redirected, as by cmd.exe's > and 2> or a script: the texts go to the
// standard handles as UTF-8 with CR LF, the options come from the wide
// command line, and no window opens.
TEST(DesktopProgramCommandLine, AnswersOnRedirectedHandles) {
  const std::wstring program = DesktopProgramPath();
  ASSERT_FALSE(program.empty()) << "CORVANE_DESKTOP_PROGRAM names CorvaneConvert.exe";
  const struct {
    std::wstring arguments;
    DWORD code;
    std::string output_start;
    std::string error_start;
  } cases[] = {
      {L"--version", 0, "CorvaneConvert " CORVANE_VERSION "\r\n", ""},
      {L"--help", 0, kUsage, ""},
      {L"\"Z:\\Daten Köln\\epatemp.txt\" -h", 0, kUsage, ""},
      {L"--bogus", 2, "", "CorvaneConvert: unknown option --bogus\r\n\r\n" + kUsage},
      {L"Z:\\a.txt -x", 2, "", "CorvaneConvert: unknown option -x\r\n"},
      {L"--help=all", 2, "", "CorvaneConvert: unknown option --help=all\r\n"},
      {L"\"--Köln 測定\"", 2, "", "CorvaneConvert: unknown option --Köln 測定\r\n"},
  };
  for (const auto& run : cases) {
    const std::string name = common::Narrow(run.arguments);
    CaughtOutput output;
    CaughtOutput error;
    const StandardHandles handles{output.WriteEnd(), error.WriteEnd()};
    Desktop desktop(program, run.arguments, &handles);
    ASSERT_TRUE(desktop.Started()) << name << ": error " << desktop.StartError();
    EXPECT_EQ(desktop.WaitForExit(), run.code) << name;
    const std::string out = output.Text();
    const std::string err = error.Text();
    EXPECT_TRUE(run.output_start.empty() ? out.empty() : StartsWith(out, run.output_start)) << name << ": " << out;
    EXPECT_TRUE(run.error_start.empty() ? err.empty() : StartsWith(err, run.error_start)) << name << ": " << err;
    for (const std::string& text : {out, err}) {
      for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << name << ": a line feed without CR at " << at;
      }
    }
  }
}

// Typed into cmd.exe or PowerShell, where a GUI program has no console of
// its own and no standard handles it can use: the text goes to the console
// of the program that started it.
TEST(DesktopProgramCommandLine, WritesToTheConsoleOfWhatStartedIt) {
  const std::wstring program = DesktopProgramPath();
  ASSERT_FALSE(program.empty());
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  const StandardHandles none;
  Desktop desktop(program, L"--version", &none);
  ASSERT_TRUE(desktop.Started()) << "error " << desktop.StartError();
  EXPECT_EQ(desktop.WaitForExit(), 0U);
  EXPECT_NE(ConsoleText().find("CorvaneConvert " CORVANE_VERSION "\n"), std::string::npos) << ConsoleText();
  FreeConsole();
  SetStdHandle(STD_OUTPUT_HANDLE, output);
  SetStdHandle(STD_ERROR_HANDLE, error);
  SetStdHandle(STD_INPUT_HANDLE, input);
}

// Started from Explorer or a shortcut, with neither handles nor a console:
// the text is shown in a box, which wraps each paragraph itself.
TEST(DesktopProgramCommandLine, ShowsABoxWithoutHandlesOrConsole) {
  const std::wstring program = DesktopProgramPath();
  ASSERT_FALSE(program.empty());
  FreeConsole();
  const struct {
    std::wstring arguments;
    DWORD code;
    std::string text_start;
  } cases[] = {
      {L"--help", 0, "Usage: CorvaneConvert [--help | --version]\n\nOpens the main menu, from which reports (epatemp.txt) "
                     "are converted into data files for Corvane4. Other"},
      {L"--bogus", 2, "CorvaneConvert: unknown option --bogus\n\nUsage: CorvaneConvert"},
  };
  for (const auto& run : cases) {
    const std::string name = common::Narrow(run.arguments);
    const StandardHandles none;
    Desktop desktop(program, run.arguments, &none);
    ASSERT_TRUE(desktop.Started()) << name << ": error " << desktop.StartError();
    HWND box = desktop.WaitForDialog();
    ASSERT_NE(box, nullptr) << name << ": no box";
    EXPECT_EQ(Text(box), "CorvaneConvert") << name;
    EXPECT_TRUE(StartsWith(Text(GetDlgItem(box, 0xFFFF)), run.text_start)) << name << ": " << Text(GetDlgItem(box, 0xFFFF));
    bool icon = false;
    for (HWND child : Children(box, L"Static")) icon = icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
    EXPECT_TRUE(icon) << name << ": no icon";
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    EXPECT_EQ(desktop.WaitForExit(), run.code) << name;
  }
}

// A file dropped onto the program's icon reaches it as a bare path, which
// is passed over, as is everything after "--": the main menu opens.
TEST(DesktopProgramCommandLine, OpensTheMenuWithAPathOrAfterTwoDashes) {
  const std::wstring program = DesktopProgramPath();
  ASSERT_FALSE(program.empty());
  Desktop desktop(program, L"\"Z:\\Messreihe Köln\\A0309001.D\\epatemp.txt\" -- --bogus");
  ASSERT_TRUE(desktop.Started()) << "error " << desktop.StartError();
  HWND menu = desktop.WaitForWindow(kMenu);
  ASSERT_NE(menu, nullptr) << "the main menu did not show";
  PostMessageW(menu, WM_CLOSE, 0, 0);
  EXPECT_EQ(desktop.WaitForExit(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Runs, DesktopProgram,
                         ::testing::Values(Folders{"Plain", "A0309001.D", "A0309002.D", "out"},
                                           // German, Polish and Japanese names, through the dialogs, the
                                           // boxes' texts and every file call.
                                           Folders{"OutsideAscii", "Köln Ühlenbrück.D", "Łódź próbka źdźbło.D",
                                                   "出力 Ausgabe"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
