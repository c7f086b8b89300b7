// CorvaneConvert: the desktop program, on the windowing backend this build
// links.
#include "platform/desktop.h"
#include "shell/program.h"

int main(int argc, char** argv) { return platform::RunDesktop(argc, argv, "CorvaneConvert", shell::RunProgram); }
