/*
 * Runs the watch command: turns its arguments into WatchOptions, claims the destination and hands
 * over to RunWatchLoop, which does the watching. Arguments pass through ParseArguments, then
 * ParseWatchOptions for values and flags, then WatchedFoldersProblem for the folders on disk.
 * Problems travel back as strings, an empty one meaning none, and RunWatchCommand turns the first
 * it meets into a usage error. The order matters: options are settled before the destination is
 * prepared, and the destination is prepared before it is locked. The lock object lives in
 * RunWatchCommand for as long as the loop runs.
 */
#include "batch/watch_command.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "batch/arguments.h"
#include "pipeline/conversion_log.h"
#include "batch/conversion_arguments.h"
#include "pipeline/conversion_pipeline.h"
#include "pipeline/destination.h"
#include "batch/jobs.h"
#include "watch/destination_lock.h"
#include "watch/notice_source.h"
#include "batch/console.h"
#include "pipeline/progress.h"
#include "watch/report_watcher.h"
#include "watch/status_line.h"
#include "batch/usage.h"
#include "watch/watch_clock.h"
#include "common/files/native_path.h"
#include "common/files/stop_request.h"
#include "platform/console/printed_text.h"

namespace batch {

namespace {

// The default and the limits of a seconds option, as the help gives them:
// "default 2; 0.05 to 3600".
std::string DefaultAndLimits(const SecondsSetting& setting) {
  return "default " + SecondsText(setting.fallback) + "; " + SecondsText(setting.least) + " to " +
         SecondsText(setting.most);
}

// The defaults and limits are put in from the same settings that ParseWatchOptions checks against,
// so the help cannot drift from the check when one of them changes.
std::string WatchHelp() {
  return
    "Usage: corvane-convert watch --dest DIR [--interval SECONDS] [--settle SECONDS]\n"
    "                             [--rescan SECONDS] [--notify | --poll] [--once]\n"
    "                             [--jobs N] [--log FILE] [--] FOLDER...\n"
    "\n"
    "Keeps DIR converted while reports appear and change under the folders. It\n"
    "looks at each FOLDER as data does (recursively, every epatemp.txt in any case,\n"
    "in sorted path order; links to folders are not followed, links to files are).\n"
    "A report is converted once it has stayed unchanged in size and modification\n"
    "time for the settle time, and again whenever it changes later, but never twice\n"
    "for the same bytes. Each conversion writes the data file and the lines data\n"
    "would, the line for a data file that replaces one written from another report\n"
    "included. A report whose conversion failed is tried again, after a pause that\n"
    "grows to a minute, until it succeeds or changes; its lines are given again only\n"
    "when they change. A report or data file that another program has open is\n"
    "converted once it is free.\n"
    "\n"
    "A FOLDER on a local disk is watched through the system's change notices, with\n"
    "a full look every rescan interval; a FOLDER on a share, or of a kind that\n"
    "cannot be told, is looked at every interval, where what has not changed for a\n"
    "day is left to the rescans. When the notices fail, a line says so and the\n"
    "folder is looked at every interval until a rescan finds them complete again.\n"
    "Nothing is written into the folders.\n"
    "\n"
    "At start, a report whose data file in DIR is newer than the report counts as\n"
    "converted, so only what is new or changed is converted. A folder that cannot\n"
    "be read gives one line and is looked at again until it is back; a report that\n"
    "vanishes is forgotten. On a terminal a status line shows the time of the last\n"
    "look, the last report converted and how the folders are watched.\n"
    "\n"
    "Ctrl-C or SIGTERM ends it after the report in hand, with no temporary file\n"
    "left and exit status 0. With --once the exit status is that of data: 0 when\n"
    "there was no notice, 1 when there was at least one. 2 for a usage error or a\n"
    "destination that cannot be used.\n"
    "\n"
    "Options:\n"
    "  --dest DIR          the folder the data files are written into; made, with\n"
    "                      its parents, if it does not exist\n"
    "  --interval SECONDS  the time between two looks at a folder that is not\n"
    "                      watched through notices (" + DefaultAndLimits(kInterval) + ")\n"
    "  --settle SECONDS    how long a report must stay unchanged before it is\n"
    "                      converted (" + DefaultAndLimits(kSettle) + ")\n"
    "  --rescan SECONDS    the time between two full looks that read every folder\n"
    "                      and report (" + DefaultAndLimits(kRescan) + ")\n"
    "  --notify            trust the change notices for shares too\n"
    "  --poll              use no change notices: look at every folder every\n"
    "                      interval\n"
    "  --once              one pass for a scheduler: look, wait the settle time if\n"
    "                      anything is new or changed, convert what stayed\n"
    "                      unchanged and exit; what is still changing is left for\n"
    "                      the next run\n"
    "  --jobs N            convert on N threads (default: the number of cores, at\n"
    "                      most 4)\n"
    "  --log FILE          add one line per report converted to the conversion log\n"
    "                      FILE (JSON lines, see data --help)\n"
    "  --                  the arguments after it are folders, even if they begin\n"
    "                      with -\n"
    "  --help              show this help\n";
}

// Shared by the option table given to ParseArguments and by ParseWatchOptions, whose message reads
// "--interval needs a number of seconds".
constexpr const char* kSecondsWanted = "a number of seconds";
// Bounds the whole seconds so the arithmetic cannot overflow: twelve digits times 1000 stay below
// 10^15, far inside a long long. Leading zeros count as digits too.
constexpr int kMaxSecondDigits = 12;

// "2", "0.5", "10.25": whole seconds and up to three decimals (more are cut).
std::optional<std::chrono::milliseconds> ParseSeconds(const std::string& text) {
  // Works in integers throughout, so no rounding of a floating-point value can move a number
  // across a limit.
  long long milliseconds = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Reached only when a thirteenth digit is there; exactly twelve digits still pass.
    if (i == kMaxSecondDigits) return std::nullopt;
    milliseconds = milliseconds * 10 + (text[i] - '0');
  }
  // At least one whole digit is required, which refuses an empty text, ".5" and "-1".
  if (i == 0) return std::nullopt;
  milliseconds *= 1000;
  if (i < text.size() && text[i] == '.') {
    // What the next decimal is worth in milliseconds: 100, 10, 1, then 0 by integer division, so
    // further digits are still checked as digits but add nothing. "1.2345" gives 1000 + 200 + 30 +
    // 4 + 0 = 1234.
    long long scale = 100;
    // Steps over the point and remembers where the decimals begin, so that "2." can be told from
    // "2.0" below.
    std::size_t decimals = ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      milliseconds += (text[i] - '0') * scale;
      scale /= 10;
    }
    if (i == decimals) return std::nullopt;
  }
  // Anything left over makes the whole text invalid, such as "5s", "1e3" or "1.2.3".
  if (i != text.size()) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

// Ties an option's name to the field it sets and to its limits, so one loop in ParseWatchOptions
// serves them all. The setting is held by reference and must outlive the table.
struct SecondsOption {
  const char* name;
  std::chrono::milliseconds WatchSettings::*value;
  const SecondsSetting& setting;
};

// A further seconds option needs an entry here, one in the table RunWatchCommand gives to
// ParseArguments, and a place in the help.
constexpr SecondsOption kSecondsOptions[] = {
    {"--interval", &WatchSettings::interval, kInterval},
    {"--settle", &WatchSettings::settle, kSettle},
    {"--rescan", &WatchSettings::rescan, kRescan},
};

}  // namespace

// Stops at the first problem, leaving in `options` whatever was set before it, so the result is
// usable only when the returned string is empty.
std::string ParseWatchOptions(const Arguments& parsed, WatchOptions& options) {
  for (const SecondsOption& option : kSecondsOptions) {
    const auto given = parsed.values.find(option.name);
    // An option not given leaves its field as the caller passed it in; the defaults therefore come
    // from a fresh WatchOptions.
    if (given == parsed.values.end()) continue;
    const auto seconds = ParseSeconds(given->second);
    if (!seconds) return std::string(option.name) + " needs " + kSecondsWanted;
    // Both limits are themselves allowed, and the comparison sees the value after its decimals
    // were cut. With limits of 0.05 to 3600, "0.0499" becomes 49 ms and is refused, while
    // "3600.0009" becomes 3600000 ms and passes.
    if (*seconds < option.setting.least || *seconds > option.setting.most) {
      return std::string(option.name) + " " + given->second + " is out of range: from " +
             SecondsText(option.setting.least) + " to " + SecondsText(option.setting.most) + " seconds";
    }
    options.watch.*option.value = *seconds;
  }
  const bool notify = parsed.flags.count("--notify") != 0;
  const bool poll = parsed.flags.count("--poll") != 0;
  if (notify && poll) return "--notify and --poll exclude each other";
  // Both flags together were refused above, so the order of the tests does not matter; with
  // neither, notices are used for local disks only.
  options.watch.notices = poll ? NoticeUse::kNowhere : notify ? NoticeUse::kEverywhere : NoticeUse::kLocalDisks;
  if (const std::string problem = ReadConversionOptions(parsed, options.conversion); !problem.empty()) return problem;
  options.watch.folders = parsed.positional;
  if (options.watch.folders.empty()) return "no folder given";
  options.watch.once = parsed.flags.count("--once") != 0;
  return {};
}

std::string WatchedFoldersProblem(const std::vector<std::string>& folders,
                                  const std::function<void()>& before_each_look) {
  for (const std::string& folder : folders) {
    // A folder that is not there may be a share not mounted yet; it is
    // waited for. Anything else must be a folder.
    if (before_each_look) before_each_look();
    std::error_code error;
    const std::filesystem::path path = common::ToPath(folder);
    // With an error code, exists() returns false instead of throwing when the path cannot be
    // examined, so such a folder counts as not there and is waited for. Both calls follow links,
    // so a link to a folder passes.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error)) {
      return folder + " is not a folder";
    }
  }
  return {};
}

std::string ReadWatchOptions(const Arguments& parsed, WatchOptions& options) {
  // The folders are looked at only once the options have parsed, so a mistyped option is reported
  // without waiting for a slow share.
  if (std::string problem = ParseWatchOptions(parsed, options); !problem.empty()) return problem;
  return WatchedFoldersProblem(options.watch.folders);
}

int RunWatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
  const Arguments parsed = ParseArguments(args,
                                          {{"--dest", "a folder"},
                                           {"--interval", kSecondsWanted},
                                           {"--settle", kSecondsWanted},
                                           {"--rescan", kSecondsWanted},
                                           {"--jobs", kJobsWanted},
                                           {"--log", "a file"}},
                                          {"--once", "--notify", "--poll"});
  // Tested before the parser's problem, so help wins when both are set.
  if (parsed.help) {
    out << WatchHelp();
    return kExitOk;
  }
  if (!parsed.problem.empty()) return UsageError(err, parsed.problem);
  WatchOptions options;
  if (const std::string problem = ReadWatchOptions(parsed, options); !problem.empty()) return UsageError(err, problem);
  // Comes before PrepareDestination, so a usage error about the log ends the command before the
  // destination is prepared.
  if (const std::string problem = LogPlaceUsageProblem(options.conversion); !problem.empty()) {
    return UsageError(err, problem);
  }
  if (!PrepareDestination(options.conversion.destination, err)) return kExitUsage;
  // Declared outside the loop call because `follow` refers to it for as long as the loop runs.
  DestinationLock lock;
  bool refused = false;
  // A line alone is only a notice and the watch goes on; it ends with status 2 only when `refused`
  // is set as well.
  if (const std::string line = KeepDestination(lock, options.conversion.destination, "watch", refused);
      !line.empty()) {
    err << "corvane-convert: " << platform::PrintedText(line) << '\n' << std::flush;
    if (refused) return kExitUsage;
  }
  // The lock follows a destination that is removed and made again.
  const auto follow = [&] {
    // A problem here is printed and the loop carries on; an empty line means there is nothing to
    // tell.
    if (const std::string line = lock.Follow(options.conversion.destination); !line.empty()) {
      err << "corvane-convert: " << platform::PrintedText(line) << '\n' << std::flush;
    }
  };
  // A width of 0 stands for no terminal. The stop request is passed as a function so that the loop
  // can ask again whenever it needs to.
  return RunWatchLoop(options, err, terminal ? StderrColumns() : 0,
                      [] { return common::stop_request::Requested() != 0; }, follow);
}

}  // namespace batch
