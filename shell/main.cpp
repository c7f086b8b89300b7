// CorvaneConvert: the desktop program, on the windowing backend this build
// links.
#include "common/temporary_files.h"
#include "platform/desktop.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  common::temporary_files::RemoveOnInterrupt();
  return platform::RunDesktop(argc, argv, "CorvaneConvert", shell::RunProgram);
}
