#include "batch/library_command.h"

#include <cstddef>
#include <memory>
#include <optional>

#include "batch/arguments.h"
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
    "A library that cannot be read or is not valid writes nothing, and FILE is never\n"
    "the library itself.\n"
    "\n"
    "Every notice is printed as one line on standard error. Exit status: 0 when\n"
    "there was no notice, 1 when there was at least one, 2 for a usage error.\n"
    "\n"
    "Options:\n"
    "  --out FILE   the PC library to write\n"
    "  --           the arguments after it are paths, even if they begin with -\n"
    "  --help       show this help\n";

}  // namespace

int RunLibraryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Arguments parsed = ParseArguments(args, {{"--out", "a file name"}});
  if (parsed.help) {
    out << kLibraryHelp;
    return kExitOk;
  }
  if (!parsed.problem.empty()) return UsageError(err, parsed.problem);
  const std::vector<std::string>& libraries = parsed.positional;
  const auto given_output = parsed.values.find("--out");
  const std::optional<std::string> output =
      given_output == parsed.values.end() ? std::nullopt : std::optional<std::string>(given_output->second);
  if (libraries.empty()) return UsageError(err, "no library given");
  if (libraries.size() > 1) return UsageError(err, "give one library only");

  // What Generate PC Library does for a picked file, with FILE as the answer
  // of the save dialog; a library that gives a notice writes nothing.
  platform::ConsoleBackend ui(err);
  auto record = std::make_unique<lib_conv::LibraryRecord>();
  record->LibraryPath = libraries.front();
  record->LibrarySelected = 1;
  const std::string target = output ? *output : lib_conv::DefaultLibraryNameFor(record->LibraryPath);
  lib_conv::ReadMethodLibrary(*record, ui);
  if (ui.MessageCount() == 0) lib_conv::WritePcLibraryFile(*record, target, ui);
  return ui.MessageCount() == 0 ? kExitOk : kExitNotices;
}

}  // namespace batch
