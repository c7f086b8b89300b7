// corvane-convert: the conversions of the desktop program, for whole folders.
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "batch/console.h"
#include "batch/data_command.h"
#include "batch/library_command.h"
#include "batch/progress.h"
#include "batch/usage.h"
#include "common/native_path.h"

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

int Run(std::vector<std::string> args) {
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

}  // namespace

#if defined(_WIN32)
// The wide command line, so that every name arrives as it was typed; the
// ANSI one loses what its code page cannot hold.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(common::Narrow(argv[i]));
  const batch::ConsoleStreams console;
  return Run(std::move(args));
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
