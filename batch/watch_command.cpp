#include "batch/watch_command.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "batch/arguments.h"
#include "batch/conversion_log.h"
#include "batch/conversion_pipeline.h"
#include "batch/destination.h"
#include "batch/jobs.h"
#include "batch/progress.h"
#include "batch/report_watcher.h"
#include "batch/status_line.h"
#include "batch/usage.h"
#include "batch/watch_clock.h"
#include "common/full_path.h"
#include "common/native_path.h"
#include "common/stop_request.h"

namespace batch {

namespace {

constexpr const char* kWatchHelp =
    "Usage: corvane-convert watch --dest DIR [--interval SECONDS] [--settle SECONDS]\n"
    "                             [--once] [--jobs N] [--log FILE] [--] FOLDER...\n"
    "\n"
    "Keeps DIR converted while reports appear and change under the folders. It\n"
    "looks at each FOLDER as data does (recursively, every epatemp.txt in any case,\n"
    "in sorted path order; links to folders are not followed, links to files are),\n"
    "and again every interval. A report is converted once it has stayed unchanged\n"
    "in size and modification time for the settle time, and again whenever it\n"
    "changes later, but never twice for the same bytes. Each conversion writes the\n"
    "data file and the lines data would, the line for a data file that replaces\n"
    "one written from another report included.\n"
    "\n"
    "At start, a report whose data file in DIR is newer than the report counts as\n"
    "converted, so only what is new or changed is converted. A folder that cannot\n"
    "be read gives one line and is looked at again every interval until it is\n"
    "back; a report that vanishes is forgotten. On a terminal a status line shows\n"
    "the last report converted and the time of the last look.\n"
    "\n"
    "Ctrl-C or SIGTERM ends it after the report in hand, with no temporary file\n"
    "left and exit status 0. With --once the exit status is that of data: 0 when\n"
    "there was no notice, 1 when there was at least one. 2 for a usage error or a\n"
    "destination that cannot be used.\n"
    "\n"
    "Options:\n"
    "  --dest DIR          the folder the data files are written into; made, with\n"
    "                      its parents, if it does not exist\n"
    "  --interval SECONDS  the time between two looks (default 2)\n"
    "  --settle SECONDS    how long a report must stay unchanged before it is\n"
    "                      converted (default 5)\n"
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

constexpr const char* kSecondsWanted = "a number of seconds";
constexpr int kMaxSecondDigits = 7;  // up to 115 days

// "2", "0.5", "10.25": whole seconds and up to three decimals (more are cut).
std::optional<std::chrono::milliseconds> ParseSeconds(const std::string& text) {
  long long milliseconds = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (i == kMaxSecondDigits) return std::nullopt;
    milliseconds = milliseconds * 10 + (text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  milliseconds *= 1000;
  if (i < text.size() && text[i] == '.') {
    long long scale = 100;
    std::size_t decimals = ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      milliseconds += (text[i] - '0') * scale;
      scale /= 10;
    }
    if (i == decimals) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

std::string ClockTime(std::time_t when) {
  char text[16] = "??:??:??";
  // Only this thread asks for the local time.
  if (const std::tm* local = std::localtime(&when)) std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

std::time_t WallNow() { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); }

// "looked 13:40:02, last converted seq/A.D/epatemp.txt (1 folder
// unreadable)", the path cut from the left to fit.
std::string StatusText(std::time_t looked, std::size_t unreadable, const std::string& path, std::size_t width) {
  const std::string head = (looked == 0 ? std::string("first look") : "looked " + ClockTime(looked)) +
                           (path.empty() ? ", nothing converted yet" : ", last converted ");
  const std::string tail =
      unreadable == 0 ? std::string()
                      : " (" + std::to_string(unreadable) + (unreadable == 1 ? " folder" : " folders") + " unreadable)";
  const std::size_t used = head.size() + tail.size();
  return head + EndThatFits(path, width > used + 3 ? width - used : 3) + tail;
}

}  // namespace

std::string ReadWatchOptions(const Arguments& parsed, WatchOptions& options) {
  if (const auto given = parsed.values.find("--interval"); given != parsed.values.end()) {
    const auto interval = ParseSeconds(given->second);
    if (!interval || interval->count() == 0) return "--interval needs a number of seconds above 0";
    options.interval = *interval;
  }
  if (const auto given = parsed.values.find("--settle"); given != parsed.values.end()) {
    const auto settle = ParseSeconds(given->second);
    if (!settle) return std::string("--settle needs ") + kSecondsWanted;
    options.settle = *settle;
  }
  if (const std::string problem = JobsFrom(parsed, options.jobs); !problem.empty()) return problem;
  const auto dest = parsed.values.find("--dest");
  if (dest == parsed.values.end()) return "missing --dest DIR";
  options.destination = dest->second;
  options.folders = parsed.positional;
  if (options.folders.empty()) return "no folder given";
  for (const std::string& folder : options.folders) {
    // A folder that is not there may be a share not mounted yet; it is
    // waited for. Anything else must be a folder.
    std::error_code error;
    const std::filesystem::path path = common::ToPath(folder);
    if (std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error)) {
      return folder + " is not a folder";
    }
  }
  options.once = parsed.flags.count("--once") != 0;
  if (const auto log = parsed.values.find("--log"); log != parsed.values.end()) {
    options.log = common::FullPaths().Of(log->second);
  }
  return {};
}

int RunWatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
  const Arguments parsed = ParseArguments(args,
                                          {{"--dest", "a folder"},
                                           {"--interval", kSecondsWanted},
                                           {"--settle", kSecondsWanted},
                                           {"--jobs", kJobsWanted},
                                           {"--log", "a file"}},
                                          {"--once"});
  if (parsed.help) {
    out << kWatchHelp;
    return kExitOk;
  }
  if (!parsed.problem.empty()) return UsageError(err, parsed.problem);
  WatchOptions options;
  if (const std::string problem = ReadWatchOptions(parsed, options); !problem.empty()) return UsageError(err, problem);
  if (!PrepareDestination(options.destination, err)) return kExitUsage;
  return RunWatchLoop(options, err, terminal, [] { return common::stop_request::Requested() != 0; });
}

int RunWatchLoop(const WatchOptions& options, std::ostream& err, bool terminal,
                 const std::function<bool()>& stop_requested, const std::function<void()>& before_look) {
  std::unique_ptr<StatusLine> status = terminal ? std::make_unique<StatusLine>(err, StderrColumns()) : nullptr;
  Progress no_progress_lines(err, false);
  const std::string prefix = DestinationPrefix(options.destination);
  ConversionPipeline pipeline(prefix, options.jobs, status ? status->Lines() : err, no_progress_lines,
                              ReportWatcher::kPipelineOptions);
  std::optional<ConversionLog> log;
  if (!options.log.empty()) OpenLog(log, options.log, pipeline);
  SteadyWatchClock clock;
  ReportWatcher watcher(WatchSettings{options.folders, prefix, options.settle}, pipeline, clock, stop_requested);

  // What the status line shows; it is redrawn after each look and, during a
  // long one, at most once a second as reports are converted.
  std::time_t looked = 0;
  std::string last_converted;
  std::time_t drawn = 0;
  auto draw = [&] {
    drawn = WallNow();
    status->Show(StatusText(looked, watcher.UnreadableFolders(), last_converted, status->Width()));
  };
  if (status) {
    watcher.OnDataFileWritten([&](const std::string& path) {
      last_converted = path;
      if (WallNow() != drawn) draw();
    });
  }
  auto look = [&] {
    if (before_look) before_look();
    const LookCounts counts = watcher.Look();
    if (status) {
      looked = WallNow();
      draw();
    }
    return counts;
  };

  LookCounts counts = look();
  if (options.once) {
    // What is new or changed must stay so for the settle time.
    if (!counts.stopped && counts.waiting > 0) {
      clock.Wait(options.settle, stop_requested);
      if (!stop_requested()) counts = look();
    }
  } else {
    while (!counts.stopped && !stop_requested()) {
      clock.Wait(options.interval, stop_requested);
      if (stop_requested()) break;
      counts = look();
    }
  }
  const ConversionTotals totals = pipeline.Finish();
  if (status) status->End();
  if (!options.once || stop_requested()) return kExitOk;
  return totals.messages == 0 ? kExitOk : kExitNotices;
}

}  // namespace batch
