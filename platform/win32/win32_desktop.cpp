// The desktop program on the native Win32 backend.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

#include <shellapi.h>

namespace platform {

namespace {

// The arguments after the program's name, from the wide command line: the
// ANSI one loses what its code page cannot hold.
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace

int RunDesktop(int /*argc*/, char** /*argv*/, const std::string& title, const DesktopProgram& program,
               const ArgumentCheck& check) {
  // Win32 has no options of its own: every argument is the program's.
  if (check) {
    if (const auto status = check(Arguments())) return *status;
  }
  // A session without a desktop to show windows on (a service, or wine
  // without a display) has no screen size.
  if (GetSystemMetrics(SM_CXSCREEN) <= 0) {
    std::fprintf(stderr, "CorvaneConvert: cannot open a display: this session has no desktop\n");
    return 1;
  }
  win32::Win32Backend backend;
  forms::TApplication application(backend, title);
  return program(application);
}

std::string ToolkitOptionsHelp() { return {}; }

}  // namespace platform
