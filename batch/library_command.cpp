#include "batch/library_command.h"

#include <cstddef>
#include <memory>
#include <optional>

#include "batch/usage.h"
#include "lib_conv/default_library_name.h"
#include "lib_conv/library_record.h"
#include "lib_conv/read_method_library.h"
#include "lib_conv/write_pc_library.h"
#include "platform/console/console_backend.h"

namespace batch {

namespace {

constexpr const char* kLibraryHelp =
    "Usage: corvane-convert library LIBRARY [--out FILE]\n"
    "\n"
    "Reads the compound sections of a method library (lib8261.ini) and writes them\n"
    "as a \"COMPOUND LIBRARY\" file to FILE, taken as given (no extension added).\n"
    "Without --out the file is named after the method folder: for\n"
    "HPchem\\1\\Methods\\All.m\\8261dir\\lib8261.ini it is HPchem\\1\\Methods\\All.txt. A path\n"
    "with fewer than two separators ('\\' or '/') gives library.txt beside the library.\n"
    "\n"
    "Every notice is printed as one line on standard error. Exit status: 0 when\n"
    "there was no notice, 1 when there was at least one, 2 for a usage error.\n";

}  // namespace

int RunLibraryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> output;
  std::vector<std::string> libraries;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << kLibraryHelp;
      return kExitOk;
    }
    if (arg == "--out") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError(err, "--out needs a file name");
      output = args[++i];
    } else if (arg.rfind("--out=", 0) == 0) {
      output = arg.substr(6);
      if (output->empty()) return UsageError(err, "--out needs a file name");
    } else if (arg == "--") {
      libraries.insert(libraries.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(err, "unknown option " + arg);
    } else {
      libraries.push_back(arg);
    }
  }
  if (libraries.empty()) return UsageError(err, "no library given");
  if (libraries.size() > 1) return UsageError(err, "give one library only");

  // What Generate PC Library does for a picked file, with FILE as the answer
  // of the save dialog.
  platform::ConsoleBackend ui(err);
  auto record = std::make_unique<lib_conv::LibraryRecord>();
  record->LibraryPath = libraries.front();
  record->LibrarySelected = 1;
  ui.QueueDialogAnswer(output ? *output : lib_conv::DefaultLibraryNameFor(record->LibraryPath));
  lib_conv::ReadMethodLibrary(*record, ui);
  lib_conv::WritePcLibrary(*record, ui);
  return ui.MessageCount() == 0 ? kExitOk : kExitNotices;
}

}  // namespace batch
