/*
 * Runs programs on Windows through process handles and stops them with Ctrl-C on a shared console.
 * PrepareStops sets up that console and the handler that lets the week outlive its own Ctrl-C, so
 * it has to come before RequestStop. Start ties the program to a job, and Wait stores the exit
 * code, after which RequestStop and Kill do nothing. RequestStop and the handler, which the system
 * runs on another thread, share the time of the last Ctrl-C sent.
 */
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "tests/week/child_process.h"

namespace week {

namespace {

// When the week last sent Ctrl-C to its console, in milliseconds of the
// system's tick count: its own copy of that Ctrl-C is ignored.
std::atomic<unsigned long long> g_sent_at{0};
constexpr unsigned long long kOwnStopMs = 5000;

// TRUE counts as handled and the week goes on; FALSE passes the event to the next handler, and the
// default one ends the process. A Ctrl-C arriving 200 ms after RequestStop is swallowed, one typed
// 6000 ms after it is not.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  const unsigned long long sent = g_sent_at.load();
  return sent != 0 && GetTickCount64() - sent < kOwnStopMs ? TRUE : FALSE;
}

std::wstring Wide(const std::string& utf8) {
  // MultiByteToWideChar fails on a length of zero, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// One argument as the program's command-line parser takes it back.
std::wstring Quoted(const std::wstring& arg) {
  // An empty argument goes on to be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special to the parser only before a quote. One backslash before a quote
    // becomes three, two for itself and one for the quote; before a letter it stays one.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted += c;
    backslashes = 0;
  }
  // The closing quote comes next, so trailing backslashes are doubled, or the last would escape
  // it.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::string LastErrorText() { return "error " + std::to_string(GetLastError()); }

}  // namespace

void ChildProcess::PrepareStops() {
  // Ctrl-C goes to every program on a console. With output that is not a
  // console (a test runner, a script), the week takes a console of its own,
  // shared with no one but its programs, and keeps its output where it was.
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (GetFileType(err) != FILE_TYPE_CHAR) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    FreeConsole();
    AllocConsole();
    // AllocConsole points the standard handles at the new console, so the saved ones are put back.
    SetStdHandle(STD_INPUT_HANDLE, in);
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
  }
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::filesystem::path& program,
                                                  const std::vector<std::string>& args,
                                                  const std::filesystem::path& output, std::string& problem) {
  std::wstring command = Quoted(program.wstring());
  for (const std::string& arg : args) command += L" " + Quoted(Wide(arg));
  // The program gets its input and output by inheritance, which needs handles marked as
  // inheritable.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) {
    problem = "cannot open the output or input of a program: " + LastErrorText();
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    return nullptr;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, hence the mutable buffer. Started suspended,
  // the program runs nothing before it is in its job, so what it starts later belongs to the job
  // too.
  const BOOL ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                                 &startup, &started);
  // The text is made before the CloseHandle calls, which may change the last error.
  const std::string failure = ok ? std::string() : "cannot start " + program.string() + ": " + LastErrorText();
  CloseHandle(out);
  CloseHandle(in);
  if (!ok) {
    problem = failure;
    return nullptr;
  }
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->id_ = started.dwProcessId;
  child->process_ = started.hProcess;
  // Ends with the week, should the week end first.
  child->job_ = CreateJobObjectW(nullptr, nullptr);
  // Without a job the program still runs, but its end is not tied to the week's.
  if (child->job_ != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(child->job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(child->job_, started.hProcess);
  }
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  return child;
}

ChildProcess::~ChildProcess() {
  // Kill waits on process_, so it has to come before the handles are closed. Closing the job then
  // ends whatever else still runs in it.
  Kill();
  if (process_ != nullptr) CloseHandle(process_);
  if (job_ != nullptr) CloseHandle(job_);
}

std::optional<long long> ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (status_) return status_;
  if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  // The code is unsigned, so 0xC0000005 is stored as 3221225477, not as a negative number.
  status_ = code;
  return status_;
}

bool ChildProcess::WaitUntilStoppable(std::chrono::milliseconds limit, const std::function<bool()>& ready) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (Wait(std::chrono::milliseconds(0))) return false;
    if (ready()) return true;
    Sleep(10);
  }
  return false;
}

void ChildProcess::RequestStop() {
  if (status_) return;
  // Set before the event goes out, as the handler may run at once and reads it.
  g_sent_at = GetTickCount64();
  // Group 0 means every process on the console: the week's other programs get this Ctrl-C too.
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

void ChildProcess::Kill() {
  if (status_ || process_ == nullptr) return;
  // TerminateProcess does not wait for the end, so Wait follows. A program ended here has the exit
  // code 1.
  TerminateProcess(process_, 1);
  Wait(std::chrono::milliseconds(10000));
}

std::string StatusText(long long status) {
  // 255 stays decimal, while 256 becomes 0x00000100 and 3221225477 becomes 0xC0000005.
  if (status >= 0 && status <= 255) return std::to_string(status);
  char text[32];
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(status));
  return text;
}

}  // namespace week
