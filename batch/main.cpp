// corvane-convert: the conversions of the desktop program, for whole folders.
#include <cerrno>
#include <csignal>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "batch/console.h"
#include "batch/data_command.h"
#include "batch/library_command.h"
#include "batch/service_command.h"
#include "batch/usage.h"
#include "batch/verify_command.h"
#include "batch/watch_command.h"
#include "common/files/native_path.h"
#include "common/files/stop_request.h"
#include "platform/console/printed_text.h"

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "0.0.0"
#endif

namespace {

constexpr const char* kHelp =
    "Usage: corvane-convert COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  data --dest DIR [--jobs N] [--changed] [--log FILE] [--] PATH...\n"
    "                            convert report files (epatemp.txt) into data files\n"
    "  watch --dest DIR [--interval SECONDS] [--settle SECONDS] [--rescan SECONDS]\n"
    "        [--notify | --poll] [--once] [--jobs N] [--log FILE] [--] FOLDER...\n"
    "                            keep DIR converted while reports appear and change\n"
    "  service install --dest DIR [--interval SECONDS] [--settle SECONDS]\n"
    "          [--rescan SECONDS] [--notify | --poll] [--log FILE]\n"
    "          [--account DOMAIN\\NAME] [--] FOLDER...\n"
    "  service remove | start | stop | status\n"
    "                            the watch as a Windows service, running at boot\n"
    "  service run --dest DIR [--interval SECONDS] [--settle SECONDS]\n"
    "          [--rescan SECONDS] [--notify | --poll] [--log FILE] [--] FOLDER...\n"
    "                            the service's loop, as the system starts it\n"
    "  library LIBRARY [--out FILE]\n"
    "                            convert a method library (lib8261.ini) into a PC library\n"
    "  verify [--dest DIR] [--reports] [--head HASH] [--json] [--jobs N] [--] LOG...\n"
    "                            check a conversion log and the files it names\n"
    "\n"
    "Options:\n"
    "  --help       show this help (also after a command)\n"
    "  --version    show the version\n";

// Standard output, flushed: 0, or 1 with a line on standard error when the
// text could not be written (a full device). A reader that has gone (`| head
// -1`) had what it wanted: the output ends there, quietly.
int Flushed() {
  std::cout.flush();
  if (std::cout) return batch::kExitOk;
  const int error = errno;
  if (batch::ReaderGone(error)) return batch::kExitOk;
  std::cerr << "corvane-convert: cannot write to standard output: " << std::generic_category().message(error) << '\n';
  return batch::kExitNotices;
}

int Run(std::vector<std::string> args) {
#if defined(SIGPIPE)
  // A closed pipe on standard error must not end a batch halfway: the lines
  // are lost, the conversion goes on.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#if defined(SIGXFSZ)
  // A file-size limit fails the write, which says so, rather than killing
  // the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // A name on a terminal shows its control characters, never does what they say.
  platform::EscapeControlCharacters(batch::StderrIsTerminal());
  if (args.empty()) return batch::UsageError(std::cerr, "no command given");
  const std::string command = args.front();
  args.erase(args.begin());
  // The service takes its stop requests from the service manager; the
  // console's handler would end it when a user logs off.
  if (command == "service") {
    const int status = batch::RunServiceCommand(args, std::cin, std::cout, std::cerr);
    return status == batch::kExitOk ? Flushed() : status;
  }
  // Ctrl-C or a kill ends a batch after the reports in hand, with no
  // temporary file left.
  common::stop_request::StopAfterWork();
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kHelp;
    return Flushed();
  }
  if (command == "--version") {
    std::cout << "corvane-convert " << CORVANE_VERSION << '\n';
    return Flushed();
  }
  int status = batch::kExitUsage;
  if (command == "data") {
    status = batch::RunDataCommand(args, std::cout, std::cerr, batch::StderrIsTerminal());
  } else if (command == "library") {
    status = batch::RunLibraryCommand(args, std::cout, std::cerr);
  } else if (command == "verify") {
    status = batch::RunVerifyCommand(args, std::cout, std::cerr);
  } else if (command == "watch") {
    status = batch::RunWatchCommand(args, std::cout, std::cerr, batch::StderrIsTerminal());
  } else {
    return batch::UsageError(std::cerr, "unknown command " + command);
  }
  // A stop request is how watch ends: for it, a normal end.
  if (common::stop_request::Requested() != 0 && command != "watch") common::stop_request::EndAsRequested();
  return status == batch::kExitOk ? Flushed() : status;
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
