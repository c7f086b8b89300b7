// The command line of every command, run in process: data, library, watch
// and service (install, run, ...), with their options, values and --help.
// The input's first byte picks the command and how it prints (see below),
// the rest are its arguments, separated by NUL bytes. Each run starts in a
// scratch folder that holds a small tree (two reports, a method library),
// and a stop is requested once for the whole process, so that watch and
// service run end after their first look. Arguments that could reach
// outside the scratch folder (from the root, through "..") are passed over.
//
// What must hold: no crash or undefined behaviour; an exit status of 0, 1
// or 2; a status 1 or 2 says why on standard error, a usage error in a line
// of the program's own; every line ends; --help goes to standard output.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/data_command.h"
#include "batch/library_command.h"
#include "batch/service_command.h"
#include "batch/watch_command.h"
#include "common/files/stop_request.h"
#include "fuzz/scratch.h"
#include "platform/console/printed_text.h"
#include "tests/data_conv/report_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostArguments = 16;
constexpr std::size_t kLongestArgument = 256;

// The folder every run starts in.
const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    const fs::path work = fuzz::ScratchFolder() / "work";
    fs::create_directories(work);
    // watch and service run end after their first look.
    common::stop_request::Request(SIGTERM);
    return work;
  }();
  return folder;
}

// The working folder changed for the life of the object: the fuzzer's own
// paths (its corpus, given relative) stay as they were outside a run.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path before_;
};

void MakeTree() {
  const fs::path& work = WorkFolder();
  for (const fs::directory_entry& entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
  fs::create_directories(work / "tree/S1.D");
  fs::create_directories(work / "tree/S2.D");
  fs::create_directories(work / "All.m/8261dir");
  fs::create_directories(work / "out");
  fuzz::WriteFile(work / "tree/S1.D/epatemp.txt", report_builder::TypicalReport(2));
  fuzz::WriteFile(work / "tree/S2.D/epatemp.txt", "not a report\r\n");
  fuzz::WriteFile(work / "All.m/8261dir/lib8261.ini",
                  "[info]\nformat=8261\n[cmpd]\nname=Toluene\nra=12.25\nrtb=3.5\nresp=1.0\nion=91\nkind......a\n"
                  "value=100\nq8=0\nq9=0\nq10=0\nq11=0\nq12=0\nq13=0\nq14=0\nq15=0\n");
}

// Whether the argument, as a path or an option's value, stays inside the
// working folder.
bool StaysInside(std::string_view arg) {
  if (arg.find("..") != std::string_view::npos) return false;
  if (!arg.empty() && (arg.front() == '/' || arg.front() == '\\' || arg.front() == '~')) return false;
  return arg.find("=/") == std::string_view::npos && arg.find("=\\") == std::string_view::npos;
}

bool EveryLineEnds(const std::string& text) { return text.empty() || text.back() == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto selector = static_cast<unsigned char>(input.front());
  std::vector<std::string> args;
  for (std::size_t start = 1; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    args.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  if (args.size() == 1 && args.front().empty()) args.clear();
  if (args.size() > kMostArguments) return 0;
  for (const std::string& arg : args) {
    if (arg.size() > kLongestArgument || !StaysInside(arg)) return 0;
  }

  MakeTree();
  const InFolder in_work(WorkFolder());
  // data, library, watch or service; as escaped for a terminal or not; with
  // a progress or status line or not.
  platform::EscapeControlCharacters((selector & 4) != 0);
  const bool terminal = (selector & 8) != 0;
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  int status = -1;
  switch (selector % 4) {
    case 0:
      status = batch::RunDataCommand(args, out, err, terminal);
      break;
    case 1:
      status = batch::RunLibraryCommand(args, out, err);
      break;
    case 2:
      status = batch::RunWatchCommand(args, out, err, terminal);
      break;
    default:
      status = batch::RunServiceCommand(args, in, out, err);
      break;
  }
  platform::EscapeControlCharacters(false);

  fuzz::Require(status >= 0 && status <= 2, "the exit status is 0, 1 or 2");
  fuzz::Require(status == 0 || !err.str().empty(), "a status of 1 or 2 says why");
  fuzz::Require(status != 2 || err.str().rfind("corvane-convert: ", 0) == 0 ||
                    err.str().find("\ncorvane-convert: ") != std::string::npos,
                "a usage error is a line of the program's own");
  fuzz::Require(EveryLineEnds(err.str()), "every line on standard error ends");
  fuzz::Require(out.str().empty() || (status == 0 && out.str().rfind("Usage: corvane-convert ", 0) == 0),
                "only the help goes to standard output");
  return 0;
}
