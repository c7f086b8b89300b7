// The desktop program on the native Win32 backend.
#include <cstdio>

#include "platform/desktop.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/windows_api.h"

namespace platform {

int RunDesktop(int /*argc*/, char** /*argv*/, const std::string& title, const DesktopProgram& program) {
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

}  // namespace platform
