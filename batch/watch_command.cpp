/*
 * Turns the watch command line into checked options, then looks at the folders until a stop is
 * requested or, with --once, for a single pass. RunWatchCommand reads and checks the options and
 * prepares the destination before RunWatchLoop begins. The loop joins a ReportWatcher to a
 * ConversionPipeline and sends the messages of both to one stream: the status line's on a
 * terminal, err otherwise. Its lambdas share the loop's local variables by reference, and the
 * pipeline is finished before the status line is ended.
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
#include "batch/conversion_log.h"
#include "batch/conversion_options.h"
#include "batch/conversion_pipeline.h"
#include "batch/destination.h"
#include "batch/jobs.h"
#include "batch/notice_source.h"
#include "batch/console.h"
#include "batch/progress.h"
#include "batch/report_watcher.h"
#include "batch/status_line.h"
#include "batch/usage.h"
#include "batch/watch_clock.h"
#include "common/native_path.h"
#include "common/stop_request.h"

namespace batch {

namespace {

// The ranges in this text are also kept in kSecondsOptions, as numbers and as words, so a changed
// limit has to be changed in both places.
constexpr const char* kWatchHelp =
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
    "                      watched through notices (default 2; 0.05 to 3600)\n"
    "  --settle SECONDS    how long a report must stay unchanged before it is\n"
    "                      converted (default 5; 0 to 3600)\n"
    "  --rescan SECONDS    the time between two full looks that read every folder\n"
    "                      and report (default 600; 1 to 86400)\n"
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

constexpr const char* kSecondsWanted = "a number of seconds";
// Twelve digits keep the sum far inside a long long: 999999999999 seconds times 1000 is about 10
// to the 15th. Leading zeros count as digits too.
constexpr int kMaxSecondDigits = 12;

// "2", "0.5", "10.25": whole seconds and up to three decimals (more are cut).
std::optional<std::chrono::milliseconds> ParseSeconds(const std::string& text) {
  long long milliseconds = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (i == kMaxSecondDigits) return std::nullopt;
    milliseconds = milliseconds * 10 + (text[i] - '0');
  }
  // At least one digit must come before the point, so an empty text, ".5" and "-1" are all refused
  // here.
  if (i == 0) return std::nullopt;
  milliseconds *= 1000;
  if (i < text.size() && text[i] == '.') {
    long long scale = 100;
    std::size_t decimals = ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // "10.25" gives 10000 + 2 * 100 + 5 * 10 = 10250. After the third decimal scale is 0, so
      // further digits add nothing, though they must still be digits.
      milliseconds += (text[i] - '0') * scale;
      scale /= 10;
    }
    // A point with no digit after it, as in "2.", is refused.
    if (i == decimals) return std::nullopt;
  }
  // Whatever is left over, such as the unit in "2s", makes the whole text invalid.
  if (i != text.size()) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

std::string ClockTime(std::time_t when) {
  // The question marks stay when the local time cannot be had, so the status line keeps its form.
  char text[16] = "??:??:??";
  // Only this thread asks for the local time.
  if (const std::tm* local = std::localtime(&when)) std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

std::time_t WallNow() { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); }

// "by notice", "polled", "2 by notice, 1 polled".
std::string WatchedBy(const std::vector<RootState>& roots) {
  const auto by_notice = static_cast<std::size_t>(
      std::count_if(roots.begin(), roots.end(), [](const RootState& root) { return root.by_notice; }));
  const std::size_t polled = roots.size() - by_notice;
  if (polled == 0) return "by notice";
  if (by_notice == 0) return "polled";
  return std::to_string(by_notice) + " by notice, " + std::to_string(polled) + " polled";
}

// "looked 13:40:02, last converted seq/A.D/epatemp.txt (by notice, 1 folder
// unreadable)", the path cut from the left to fit.
std::string StatusText(std::time_t looked, std::size_t unreadable, const std::vector<RootState>& roots,
                       const std::string& path, std::size_t width) {
  // looked is still 0 while the first look runs, and a report converted during that look can
  // already have the line drawn.
  const std::string head = (looked == 0 ? std::string("first look") : "looked " + ClockTime(looked)) +
                           (path.empty() ? ", nothing converted yet" : ", last converted ");
  std::string tail = " (" + WatchedBy(roots);
  if (unreadable > 0) tail += ", " + std::to_string(unreadable) + (unreadable == 1 ? " folder" : " folders") + " unreadable";
  tail += ")";
  const std::size_t used = head.size() + tail.size();
  // With width 79, "looked 13:40:02, last converted " takes 32 and " (polled)" 9, which leaves 38:
  // a path of 50 bytes becomes "..." and its last 35. When hardly any room is left, a longer path
  // shrinks to the dots alone and StatusLine::Show cuts the line at its right end.
  return head + EndThatFits(path, width > used + 3 ? width - used : 3) + tail;
}

// The pointer to member lets one loop in ReadWatchOptions parse, check and store each of these
// options. Both least and most are allowed values.
struct SecondsOption {
  const char* name;
  std::chrono::milliseconds WatchOptions::*value;
  std::chrono::milliseconds least;
  std::chrono::milliseconds most;
  const char* limits;  // as the help gives them
};

// A faster pace than the clock's own steps gains nothing; an hour of settling
// or an hour between looks is already more than a sequence needs.
constexpr SecondsOption kSecondsOptions[] = {
    {"--interval", &WatchOptions::interval, std::chrono::milliseconds(50), std::chrono::hours(1), "from 0.05 to 3600"},
    {"--settle", &WatchOptions::settle, std::chrono::milliseconds(0), std::chrono::hours(1), "from 0 to 3600"},
    {"--rescan", &WatchOptions::rescan, std::chrono::seconds(1), std::chrono::hours(24), "from 1 to 86400"},
};

}  // namespace

// Returns the problem as text, or an empty string when the options are good. options is filled
// step by step, so after a problem it may hold only part of the new values and must not be used. A
// seconds option that is not given keeps the value it came with.
std::string ReadWatchOptions(const Arguments& parsed, WatchOptions& options) {
  for (const SecondsOption& option : kSecondsOptions) {
    const auto given = parsed.values.find(option.name);
    if (given == parsed.values.end()) continue;
    const auto seconds = ParseSeconds(given->second);
    if (!seconds) return std::string(option.name) + " needs " + kSecondsWanted;
    // The check sees the time after its decimals were cut: "--interval 0.0499" is 49 ms and
    // refused, while "--settle 3600.0009" is exactly an hour and accepted.
    if (*seconds < option.least || *seconds > option.most) {
      return std::string(option.name) + " " + given->second + " is out of range: " + option.limits + " seconds";
    }
    options.*option.value = *seconds;
  }
  const bool notify = parsed.flags.count("--notify") != 0;
  const bool poll = parsed.flags.count("--poll") != 0;
  if (notify && poll) return "--notify and --poll exclude each other";
  options.notices = poll ? NoticeUse::kNowhere : notify ? NoticeUse::kEverywhere : NoticeUse::kLocalDisks;
  // The options shared with other conversions are read into a structure of their own, from which
  // the watch takes three fields.
  ConversionOptions shared;
  if (const std::string problem = ReadConversionOptions(parsed, shared); !problem.empty()) return problem;
  options.destination = shared.destination;
  options.jobs = shared.jobs;
  options.log = shared.log;
  options.folders = parsed.positional;
  if (options.folders.empty()) return "no folder given";
  for (const std::string& folder : options.folders) {
    // A folder that is not there may be a share not mounted yet; it is
    // waited for. Anything else must be a folder.
    std::error_code error;
    const std::filesystem::path path = common::ToPath(folder);
    // These forms report through error and do not throw. exists gives false when the state cannot
    // be read, so such a folder is accepted just as a missing one is.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error)) {
      return folder + " is not a folder";
    }
  }
  options.once = parsed.flags.count("--once") != 0;
  return {};
}

int RunWatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
  // Options in the first list take a value, which ReadWatchOptions looks up in parsed.values;
  // those in the second are plain flags.
  const Arguments parsed = ParseArguments(args,
                                          {{"--dest", "a folder"},
                                           {"--interval", kSecondsWanted},
                                           {"--settle", kSecondsWanted},
                                           {"--rescan", kSecondsWanted},
                                           {"--jobs", kJobsWanted},
                                           {"--log", "a file"}},
                                          {"--once", "--notify", "--poll"});
  // Help goes first, so it wins when a problem is set as well.
  if (parsed.help) {
    out << kWatchHelp;
    return kExitOk;
  }
  if (!parsed.problem.empty()) return UsageError(err, parsed.problem);
  WatchOptions options;
  if (const std::string problem = ReadWatchOptions(parsed, options); !problem.empty()) return UsageError(err, problem);
  // Comes after all option checks, so a usage error returns before the destination is touched.
  if (!PrepareDestination(options.destination, err)) return kExitUsage;
  // No before_look is passed here, so the periodic check in the loop does nothing for the command
  // itself.
  return RunWatchLoop(options, err, terminal, [] { return common::stop_request::Requested() != 0; });
}

int RunWatchLoop(const WatchOptions& options, std::ostream& err, bool terminal,
                 const std::function<bool()>& stop_requested, const std::function<void()>& before_look) {
  // Declared ahead of the pipeline and the watcher, which write to its stream, and therefore
  // destroyed after them. It is null when there is no terminal, so each use depends on that.
  std::unique_ptr<StatusLine> status = terminal ? std::make_unique<StatusLine>(err, StderrColumns()) : nullptr;
  Progress no_progress_lines(err, false);
  const std::string prefix = DestinationPrefix(options.destination);
  ConversionPipeline pipeline(prefix, options.jobs, status ? status->Lines() : err, no_progress_lines,
                              ReportWatcher::kPipelineOptions);
  std::optional<ConversionLog> log;
  if (!options.log.empty()) OpenLog(log, options.log, pipeline);
  SteadyWatchClock clock;
  // One pass needs no notices, and each of its looks is a full one that
  // reads every folder, in path order.
  const std::unique_ptr<NoticeSource> notices =
      options.once || options.notices == NoticeUse::kNowhere ? nullptr : MakeSystemNoticeSource();
  // A rescan time of 0 is what makes each look of a --once run a full one.
  const WatchSettings settings{options.folders,
                               prefix,
                               options.settle,
                               options.interval,
                               options.once ? std::chrono::milliseconds(0) : options.rescan,
                               options.notices};
  ReportWatcher watcher(settings, pipeline, clock, stop_requested, notices.get());
  std::ostream& lines = status ? status->Lines() : err;
  // The flush matters on a terminal: the status line's stream holds its text back until one comes,
  // so a note would otherwise show up late.
  watcher.OnNote([&](const std::string& line) { lines << line << std::flush; });

  // What the status line shows; it is redrawn after each look and, during a
  // long one, at most once a second as reports are converted.
  std::time_t looked = 0;
  std::string last_converted;
  std::time_t drawn = 0;
  // Call this only when there is a status line, as status is not tested inside. Noting the second
  // of the drawing here lets the handler below hold back further ones.
  auto draw = [&] {
    drawn = WallNow();
    status->Show(StatusText(looked, watcher.UnreadableFolders(), watcher.Roots(), last_converted, status->Width()));
  };
  if (status) {
    watcher.OnDataFileWritten([&](const std::string& path) {
      last_converted = path;
      // WallNow counts whole seconds, so reports finished at 02.1 and 02.9 cause one drawing at
      // most. The later path is kept in last_converted and appears with the next one.
      if (WallNow() != drawn) draw();
    });
  }
  // Called at the latest this often, looks or not.
  std::chrono::milliseconds next_check = clock.Now();
  auto check = [&] {
    if (!before_look || clock.Now() < next_check) return;
    before_look();
    // Counted from the end of before_look, so the time it takes itself does not shorten the pause.
    next_check = clock.Now() + options.interval;
  };
  auto look = [&] {
    check();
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
      // Only a stop cuts this wait short, since a --once run has no notices. The second look
      // replaces the counts of the first; it is left out when nothing was waiting or a stop came.
      clock.Wait(options.settle, stop_requested);
      if (!stop_requested()) counts = look();
    }
  } else {
    // Until the next look is due, or a notice comes.
    const auto wake = [&] { return stop_requested() || watcher.NoticesPending(); };
    while (!counts.stopped && !stop_requested()) {
      // With the next look 600 s away and an interval of 2 s, the wait ends after about 2 s so
      // that before_look keeps its pace.
      const std::chrono::milliseconds due = before_look ? std::min(watcher.NextLook(), next_check) : watcher.NextLook();
      // A time already past gives a wait of zero or less, which is skipped. Otherwise a notice
      // ends the wait early, at the clock's next step.
      if (const std::chrono::milliseconds wait = due - clock.Now(); wait.count() > 0) clock.Wait(wait, wake);
      // The wait also ends for a stop, and without this test one more look would begin after it.
      if (stop_requested()) break;
      // Here the wait ended for the check alone. Going back without a look keeps the frequent
      // checks from turning into frequent looks at the folders.
      if (clock.Now() < watcher.NextLook() && !watcher.NoticesPending()) {
        check();
        continue;
      }
      counts = look();
    }
  }
  // Finish has to come before End: the pipeline may still write message lines to the status line's
  // stream, and its totals decide the exit status below.
  const ConversionTotals totals = pipeline.Finish();
  if (status) status->End();
  // A stopped --once run gives 0 even if messages were counted; only one that was not stopped
  // reports them through its status.
  if (!options.once || stop_requested()) return kExitOk;
  return totals.messages == 0 ? kExitOk : kExitNotices;
}

}  // namespace batch
