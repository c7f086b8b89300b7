/*
 * Turns the arguments of `service` into calls of the service manager layer, or into the watch loop
 * itself. RunServiceCommand picks the subcommand. Install checks its settings and hands on a
 * complete `service run` command line, which Run later parses with nearly the same option table,
 * so what Install writes has to stay readable for Run. Run reaches RunServiceLoop either under the
 * service manager or as an ordinary process, and in both cases looks at the folders and the log
 * before the loop starts.
 */
#include "batch/service_command.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>

#include "batch/arguments.h"
#include "batch/conversion_arguments.h"
#include "service/service_loop.h"
#include "service/service_system.h"
#include "batch/usage.h"
#include "pipeline/destination.h"
#include "batch/watch_command.h"
#include "watch/watch_settings.h"
#include "common/files/native_path.h"
#include "common/files/raw_file.h"
#include "common/files/stop_request.h"
#include "platform/console/printed_text.h"

namespace batch {

namespace {

// Put together at each call because the default seconds come from kInterval, kRescan and kSettle:
// a changed fallback shows here without an edit of the text.
std::string ServiceHelp() {
  return
    "Usage: corvane-convert service install --dest DIR [--interval SECONDS] [--settle SECONDS]\n"
    "                                       [--rescan SECONDS] [--notify | --poll] [--log FILE]\n"
    "                                       [--account DOMAIN\\NAME] [--] FOLDER...\n"
    "       corvane-convert service remove | start | stop | status\n"
    "       corvane-convert service run --dest DIR [--interval SECONDS] [--settle SECONDS]\n"
    "                                   [--rescan SECONDS] [--notify | --poll] [--log FILE]\n"
    "                                   [--] FOLDER...\n"
    "\n"
    "On Windows, install makes the watch of the folders into DIR a Windows service,\n"
    "CorvaneConvert, that starts at boot with nobody logged on and runs the loop of\n"
    "watch: the same looks, settling and conversions. It runs as\n"
    "NT AUTHORITY\\NetworkService unless --account names another account (one that\n"
    "a share admits); that account's password is asked for, or read from standard\n"
    "input, and is never taken on the command line. Give folders on a share as\n"
    "\\\\server\\share\\...: a service does not see the drive letters a user maps.\n"
    "Relative paths are taken from the current folder. Install checks the paths,\n"
    "DIR and the account first, and changes nothing unless all of them hold;\n"
    "installing again then replaces the settings (a running service is restarted\n"
    "with them).\n"
    "\n"
    "At start and every interval the service checks that it can read each folder\n"
    "and write DIR, and says so once when that changes. It writes an entry in the\n"
    "Event Log (source CorvaneConvert) when it starts and stops, when a folder or\n"
    "DIR is lost and when it is back, and for each notice of a conversion. Stop,\n"
    "shutdown and pre-shutdown end it after the report in hand, with no temporary\n"
    "file left.\n"
    "\n"
    "  remove   stop the service and remove it, with its Event Log source\n"
    "  start    start it and wait until it runs\n"
    "  stop     stop it after the report in hand\n"
    "  status   say whether it runs, as whom, and what it watches\n"
    "  run      the service itself, as the Service Control Manager starts it; on\n"
    "           Linux what the systemd unit corvane-convert@.service runs, writing\n"
    "           the entries to standard error for the journal. SIGTERM or Ctrl-C\n"
    "           ends it as a stop does.\n"
    "\n"
    "Options:\n"
    "  --dest DIR           the folder the data files are written into; made, with\n"
    "                       its parents, when the service starts (or once it can be)\n"
    "  --interval SECONDS   the time between two looks at a folder not watched\n"
    "                       through change notices (default " + SecondsText(kInterval.fallback) + ")\n"
    "  --rescan SECONDS     the time between two full looks (default " + SecondsText(kRescan.fallback) + ")\n"
    "  --notify, --poll     change notices for shares too, or for no folder (see\n"
    "                       watch --help)\n"
    "  --settle SECONDS     how long a report must stay unchanged before it is\n"
    "                       converted (default " + SecondsText(kSettle.fallback) + ")\n"
    "  --log FILE           the conversion log (default for an installed service:\n"
    "                       %ProgramData%\\CorvaneConvert\\conversions.jsonl)\n"
    "  --account DOMAIN\\NAME the account the service runs as (.\\NAME for an account\n"
    "                       of this PC; LocalSystem, NT AUTHORITY\\LocalService and\n"
    "                       NT AUTHORITY\\NetworkService need no password)\n"
    "  --                   the arguments after it are folders, even if they begin\n"
    "                       with -\n"
    "  --help               show this help\n"
    "\n"
    "Exit status, for every service command:\n"
    "  0  done; for status: it runs\n"
    "  1  it failed (the line says why)\n"
    "  2  a usage error, or a setting the service cannot use (a mapped drive, a\n"
    "     DIR that is a file, an account not found); nothing was changed\n"
    "  3  status: installed, but not running (stopped, starting or stopping)\n"
    "  4  status, start, stop, remove: the service is not installed\n";
}

constexpr const char* kSeconds = "a number of seconds";

// The flags of watch that the service passes on.
constexpr const char* kWatchFlags[] = {"--notify", "--poll"};

// The two tables differ by --account alone: the account goes to the service manager at install and
// is not on the command line that `run` gets. A new option for the loop has to go into both tables
// and into the list that Install copies, or an installed service would not receive it.
Arguments ParseServiceArguments(const std::vector<std::string>& args, bool install) {
  if (install) {
    return ParseArguments(args,
                          {{"--dest", "a folder"},
                           {"--interval", kSeconds},
                           {"--settle", kSeconds},
                           {"--rescan", kSeconds},
                           {"--log", "a file"},
                           {"--account", "an account (DOMAIN\\NAME)"}},
                          {kWatchFlags[0], kWatchFlags[1]});
  }
  return ParseArguments(args,
                        {{"--dest", "a folder"},
                         {"--interval", kSeconds},
                         {"--settle", kSeconds},
                         {"--rescan", kSeconds},
                         {"--log", "a file"}},
                        {kWatchFlags[0], kWatchFlags[1]});
}

// Joins a relative path to the current folder; the path need not exist. A failure is reported
// through `error` instead of thrown, and the path then comes back as given, for the caller's next
// check to judge.
std::string Absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(common::ToPath(path), error);
  return error ? path : common::FromPath(absolute);
}

// Why `account` cannot be given to the service manager, or nothing.
std::string AccountProblem(const std::string& account) {
  // Only the form is tested: a backslash anywhere, or exactly LocalSystem. `.\scan` passes and
  // `scan` does not. Whether such an account exists is not asked here.
  if (account.find('\\') == std::string::npos && account != "LocalSystem") {
    return "--account needs DOMAIN\\NAME (.\\NAME for an account of this PC), not " + account;
  }
  return {};
}

// Each refused setting returns kExitUsage, and a log folder that cannot be made returns
// kExitNotices; otherwise the status is that of service_system::Install, which is called last.
int Install(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // Everything is checked before anything changes: a service replaced by
  // one that cannot run is lost.
  const Arguments parsed = ParseServiceArguments(args, true);
  if (!parsed.problem.empty()) return UsageError(err, parsed.problem);
  WatchOptions watch;
  if (const std::string problem = ReadWatchOptions(parsed, watch); !problem.empty()) return UsageError(err, problem);
  std::string account;
  if (const auto given = parsed.values.find("--account"); given != parsed.values.end()) {
    account = given->second;
    if (const std::string problem = AccountProblem(account); !problem.empty()) return UsageError(err, problem);
  }
  const auto given_log = parsed.values.find("--log");
  std::string log = given_log != parsed.values.end() ? given_log->second : service_system::DefaultConversionLog();
  // Pointers, so that one loop can rewrite the destination, the log and the folders in place. The
  // folder list must not grow while they are held, since a vector that moves its elements would
  // leave them dangling.
  std::vector<std::string*> paths = {&watch.conversion.destination, &log};
  for (std::string& folder : watch.watch.folders) paths.push_back(&folder);
  // The paths are made absolute because a service does not start in the current folder of the user
  // who installs it. The first problem ends the loop, in the order destination, log, folders.
  for (std::string* path : paths) {
    // From the root first: "." on a mapped drive is on that drive.
    *path = Absolute(*path);
    if (const std::string problem = service_system::PathProblem(*path); !problem.empty()) {
      err << "corvane-convert: " << platform::PrintedText(problem) << '\n';
      return kExitUsage;
    }
  }
  if (!DestinationUsable(watch.conversion.destination, err)) return kExitUsage;
  // LogPlaceUsageProblem takes the log from the conversion options, so the chosen log, which may
  // be the default one, is put into a copy and the options as read stay as they were.
  ConversionOptions logged = watch.conversion;
  logged.log = log;
  if (const std::string problem = LogPlaceUsageProblem(logged); !problem.empty()) return UsageError(err, problem);
  if (given_log == parsed.values.end() && !log.empty()) {
    // The log never makes its folder (a mistyped one is told, not made): the
    // default one is made here, where the machine's programs keep their data.
    const std::string folder = log.substr(0, log.find_last_of("\\/"));
    // `folder` is the log's path up to its last separator of either kind: D:\data\logs\c.jsonl
    // gives D:\data\logs. A failure returns before service_system::Install is called, so a service
    // already installed keeps its settings.
    if (const std::string problem = service_system::MakeLogFolder(folder, account); !problem.empty()) {
      err << "corvane-convert: cannot make the folder of the conversion log " << platform::PrintedText(folder) << ": "
          << problem << '\n';
      return kExitNotices;
    }
  }

  // What the service's command line holds: only the options given, so that
  // it reads as the user wrote it, and every path from the root.
  std::vector<std::string> run = {"service", "run", "--dest", watch.conversion.destination};
  // The values are copied as typed: `--settle 10` becomes the two arguments `--settle` and `10`.
  // An option left out gets its default when `run` parses the line.
  for (const char* option : {"--interval", "--settle", "--rescan"}) {
    if (const auto given = parsed.values.find(option); given != parsed.values.end()) {
      run.insert(run.end(), {option, given->second});
    }
  }
  for (const char* flag : kWatchFlags) {
    if (parsed.flags.count(flag) != 0) run.emplace_back(flag);
  }
  // The log is written out even when the user gave none, so the default chosen at install stays
  // fixed in the command line.
  if (!log.empty()) run.insert(run.end(), {"--log", log});
  // Ends the options, so that `run` takes the rest as folders. With DIR D:\out, --poll, the log
  // D:\c.jsonl and the folder D:\in, the list reads: service run --dest D:\out --poll --log
  // D:\c.jsonl -- D:\in.
  run.push_back("--");
  run.insert(run.end(), watch.watch.folders.begin(), watch.watch.folders.end());
  return service_system::Install(run, account, in, out, err);
}

// What is wrong with the folders or the log of `service run` as they are:
// each is looked at, `before_each_look` called before each.
std::string RunSettingsProblem(const WatchOptions& options, const std::function<void()>& before_each_look = {}) {
  if (std::string problem = WatchedFoldersProblem(options.watch.folders, before_each_look); !problem.empty()) {
    return problem;
  }
  // The look at the log is a step of its own, after those for the folders. Calling an empty
  // std::function throws, hence the test for a caller that passes none.
  if (before_each_look) before_each_look();
  return LogPlaceUsageProblem(options.conversion);
}

// The text of the arguments is judged before the service manager is contacted, so a bad command
// line is told on `err` however the process was started. The manager is tried next, and only when
// it did not start the process does the part for systemd and consoles run.
int Run(const std::vector<std::string>& args, std::ostream& err) {
  const Arguments parsed = ParseServiceArguments(args, false);
  if (!parsed.problem.empty()) return UsageError(err, parsed.problem);
  WatchOptions options;
  if (const std::string problem = ParseWatchOptions(parsed, options); !problem.empty()) {
    return UsageError(err, problem);
  }
  // Under the service manager the folders and the log are looked at once it
  // has heard from the process, a step of the start each: a share not
  // reachable yet may keep a look waiting, and the manager waits only so long.
  const bool served = service_system::RunUnderServiceManager(
      [&](ServiceLog& log, const service_system::StartReport& start, const std::function<bool()>& stop_requested) {
        // A problem found here goes to the service log instead of `err`, and the return comes
        // before start.running(), so the service is not reported as running.
        if (const std::string problem = RunSettingsProblem(options, start.step); !problem.empty()) {
          log.Write(EntryKind::kFailure, "corvane-convert: " + problem);
          return kExitUsage;
        }
        // Has to come before the loop: RunServiceLoop keeps this call until the service ends, and
        // the start would stay unfinished all that time.
        start.running();
        return RunServiceLoop(options, log, stop_requested);
      });
  // `served` tells who started the process, not how the loop ended.
  if (served) return kExitOk;
  // Started as any program: by systemd, or by hand in a console.
  if (const std::string problem = RunSettingsProblem(options); !problem.empty()) return UsageError(err, problem);
  // Comes before the loop, so that a stop signal during its first look is already noted for the
  // test passed to it below.
  common::stop_request::StopAfterWork();
  // systemd sets JOURNAL_STREAM for a process whose output goes to the journal. Only its presence
  // counts here, not its value.
  StreamLog log(err, std::getenv("JOURNAL_STREAM") != nullptr);
  return RunServiceLoop(options, log, [] { return common::stop_request::Requested() != 0; });
}

}  // namespace

// The order of the tests decides the answer: help first, then `run`, then unknown names, then the
// need for a service manager. Without such a manager, `service instal` is told to be unknown,
// while `service install` gets the pointer to the systemd unit.
int RunServiceCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.empty() || args.front() == "--help" || args.front() == "-h") {
    if (args.empty()) return UsageError(err, "service needs install, remove, start, stop, status or run");
    out << ServiceHelp();
    return kExitOk;
  }
  const std::string& command = args.front();
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // Help wins over the other arguments up to `--`, even in the place of an option's value: `--log
  // --help` shows the help. After `--` a folder may be called --help.
  for (const std::string& arg : rest) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      out << ServiceHelp();
      return kExitOk;
    }
  }
  // Leaves before the test for a service manager, because systemd and a console start `run` where
  // there is none.
  if (command == "run") return Run(rest, err);
  const bool known = command == "install" || command == "remove" || command == "start" || command == "stop" ||
                     command == "status";
  if (!known) return UsageError(err, "unknown service command " + command);
  if (!service_system::HasServiceManager()) {
    err << "corvane-convert: service " << command
        << " is for Windows; on Linux, the systemd unit corvane-convert@.service runs the watch as a service (see "
           "man corvane-convert)\n";
    return kExitUsage;
  }
  if (command == "install") return Install(rest, in, out, err);
  // The commands from here on take nothing at all; even a lone `--` is refused.
  if (!rest.empty()) return UsageError(err, "service " + command + " takes no arguments");
  if (command == "remove") return service_system::Remove(out, err);
  if (command == "start") return service_system::Start(out, err);
  if (command == "stop") return service_system::Stop(out, err);
  // Only `status` is left here. A name added to `known` needs a line of its own above, or it would
  // act as `status`.
  return service_system::Status(out, err);
}

}  // namespace batch
