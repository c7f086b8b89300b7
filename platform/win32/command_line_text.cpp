// The texts of the command line for a GUI program, which Windows starts
// without a console: to the file or pipe its standard handle was redirected
// to, else to the console of the program that started it (cmd.exe,
// PowerShell), else in a message box.
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

namespace platform {

namespace {

bool WriteBytes(HANDLE handle, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE &&
         written == bytes.size();
}

bool WriteToConsole(HANDLE console, const std::wstring& text) {
  DWORD written = 0;
  return WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE &&
         written == text.size();
}

// A file, pipe or device handed over as the standard handle: UTF-8 bytes, as
// the batch command writes them.
bool ToStandardHandle(DWORD which, const std::wstring& text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return WriteToConsole(handle, text);
  return GetFileType(handle) != FILE_TYPE_UNKNOWN && WriteBytes(handle, win32::Narrow(text));
}

// The lines of each paragraph joined, for a box that wraps them to its own
// width; blank lines and indented lines (a list of options) stay.
std::string Unwrapped(const std::string& text) {
  std::string joined = text;
  for (std::size_t i = 1; i + 1 < joined.size(); ++i) {
    if (joined[i] == '\n' && joined[i - 1] != '\n' && joined[i + 1] != '\n' && joined[i + 1] != ' ') joined[i] = ' ';
  }
  return joined;
}

// The console of the program that started this one. Windows gives a GUI
// program none; wine gives it that one already (and AttachConsole then says
// access denied).
bool ToParentConsole(const std::wstring& text) {
  const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
  if (!attached && GetLastError() != ERROR_ACCESS_DENIED) return false;
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  const bool written = console != INVALID_HANDLE_VALUE && WriteToConsole(console, text);
  if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
  if (attached) FreeConsole();
  return written;
}

}  // namespace

bool ShowCommandLineText(const std::string& title, const std::string& text, bool error) {
  const std::wstring wide = win32::WithCrLf(text);
  if (ToStandardHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, wide) || ToParentConsole(wide)) return true;
  const UINT icon = error ? MB_ICONERROR : MB_ICONINFORMATION;
  return MessageBoxW(nullptr, win32::WithCrLf(Unwrapped(text)).c_str(), win32::Widen(title).c_str(),
                     MB_OK | icon | MB_SETFOREGROUND) != 0;
}

}  // namespace platform
