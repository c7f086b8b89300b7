#include "batch/library_command.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "batch/arguments.h"
#include "batch/usage.h"
#include "common/files/full_path.h"
#include "common/files/path_text.h"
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
    "Without --out the library must lie in a method folder, NAME.m/8261dir/lib8261.ini,\n"
    "and the file is named after it, NAME.txt beside NAME.m: for\n"
    "HPchem/1/Methods/All.m/8261dir/lib8261.ini it is HPchem/1/Methods/All.txt.\n"
    "A file already there is replaced only when it is a PC library. A library that\n"
    "cannot be read or is not valid writes nothing, and FILE is never the library\n"
    "itself.\n"
    "\n"
    "Every notice is printed as one line on standard error. Exit status: 0 when\n"
    "there was no notice, 1 when there was at least one, 2 for a usage error.\n"
    "\n"
    "Options:\n"
    "  --out FILE   the PC library to write\n"
    "  --           the arguments after it are paths, even if they begin with -\n"
    "  --help       show this help\n";

// The help with this system's separator in its paths.
std::string LibraryHelp() {
  std::string text = kLibraryHelp;
  for (char& c : text) {
    if (c == '/') c = common::kSystemSeparator;
  }
  return text;
}

// Whether the path names the library where the data system keeps one,
// NAME.m/8261dir/lib8261.ini (any case, either separator): only there does
// the name derived from it, NAME.txt, mean the method's PC library.
bool InMethodFolder(std::string_view library) {
  const auto part = [&library]() {
    const std::string_view name = common::NamePart(library);
    library.remove_suffix(std::min(library.size(), name.size() + 1));
    return common::AsciiLower(name);
  };
  const std::string file = part();
  const std::string folder = part();
  const std::string method = part();
  return file == "lib8261.ini" && folder == "8261dir" && method.size() > 2 && method.ends_with(".m");
}

// The path to derive the PC library's name from: the library as given when
// it shows the method folder, else its full path (a path typed inside the
// method folder, or with "." and ".." steps); nothing when the library lies
// elsewhere.
std::optional<std::string> MethodFolderPath(const std::string& library) {
  if (InMethodFolder(library)) return library;
  std::string full = common::FullPaths().Of(library);
  if (InMethodFolder(full)) return full;
  return std::nullopt;
}

}  // namespace

int RunLibraryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Arguments parsed = ParseArguments(args, {{"--out", "a file name"}});
  if (parsed.help) {
    out << LibraryHelp();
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
  // of the save dialog; a library that gives a notice (one that cannot be
  // read included, whatever its path) writes nothing.
  platform::ConsoleBackend ui(err);
  auto record = std::make_unique<lib_conv::LibraryRecord>();
  record->LibraryPath = libraries.front();
  record->LibrarySelected = 1;
  lib_conv::ReadMethodLibrary(*record, ui);
  if (ui.MessageCount() != 0) return kExitNotices;
  if (output) {
    lib_conv::WritePcLibraryFile(*record, *output, ui);
  } else {
    const std::optional<std::string> named = MethodFolderPath(libraries.front());
    if (!named) {
      return UsageError(err, "without --out, LIBRARY must lie in a method folder, NAME.m" +
                                 std::string(1, common::kSystemSeparator) + "8261dir" + common::kSystemSeparator +
                                 "lib8261.ini, which gives NAME.txt; for " + libraries.front() +
                                 " give the PC library to write with --out FILE");
    }
    // The derived name replaces only a PC library: a file of another kind
    // that happens to have that name stays.
    lib_conv::WritePcLibraryFileOverLibrary(*record, lib_conv::DefaultLibraryNameFor(*named), ui);
  }
  return ui.MessageCount() == 0 ? kExitOk : kExitNotices;
}

}  // namespace batch
