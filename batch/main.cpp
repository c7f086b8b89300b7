// corvane-convert: the conversions of the desktop program, for whole folders.
#include <iostream>
#include <string>
#include <vector>

#include "batch/data_command.h"
#include "batch/library_command.h"
#include "batch/progress.h"
#include "batch/usage.h"

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "0.0.0"
#endif

namespace {

constexpr const char* kHelp =
    "Usage: corvane-convert COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  data --dest DIR PATH...   convert report files (epatemp.txt) into data files\n"
    "  library LIBRARY [--out FILE]\n"
    "                            convert a method library (lib8261.ini) into a PC library\n"
    "\n"
    "Options:\n"
    "  --help       show this help (also after a command)\n"
    "  --version    show the version\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return batch::UsageError(std::cerr, "no command given");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kHelp;
    return batch::kExitOk;
  }
  if (command == "--version") {
    std::cout << "corvane-convert " << CORVANE_VERSION << '\n';
    return batch::kExitOk;
  }
  if (command == "data") return batch::RunDataCommand(args, std::cout, std::cerr, batch::StderrIsTerminal());
  if (command == "library") return batch::RunLibraryCommand(args, std::cout, std::cerr);
  return batch::UsageError(std::cerr, "unknown command " + command);
}
