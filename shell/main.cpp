// CorvaneConvert: the desktop program, on the windowing backend this build
// links.
#include "common/stop_request.h"
#include "platform/desktop.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  common::stop_request::EndAtOnce();
  return platform::RunDesktop(argc, argv, "CorvaneConvert", shell::RunProgram);
}
