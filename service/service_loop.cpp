#include "service/service_loop.h"

#include <exception>
#include <sstream>

#include "service/access_check.h"
#include "pipeline/destination.h"
#include "common/exit_status.h"
#include "watch/destination_lock.h"
#include "watch/watch_clock.h"

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "0.0.0"
#endif

namespace batch {

namespace {

// "2 s", "0.25 s".
std::string Seconds(std::chrono::milliseconds duration) { return SecondsText(duration) + " s"; }

std::string StartText(const WatchOptions& options) {
  const WatchSettings& watch = options.watch;
  std::string folders;
  for (const std::string& folder : watch.folders) folders += (folders.empty() ? "" : ", ") + folder;
  const std::string how = watch.notices == NoticeUse::kNowhere
                              ? ", looking every " + Seconds(watch.interval)
                              : ", by change notices where " +
                                    std::string(watch.notices == NoticeUse::kEverywhere ? "it can"
                                                                                        : "folders are on a local disk") +
                                    " and looking every " + Seconds(watch.interval) + " elsewhere";
  return "corvane-convert " CORVANE_VERSION " started: converts the reports under " + folders + " into " +
         options.conversion.destination + how + ", with a full look every " + Seconds(watch.rescan) +
         ", for reports unchanged for " + Seconds(watch.settle);
}

std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

void Tell(ServiceLog& log, const std::vector<AccessChange>& changes) {
  for (const AccessChange& change : changes) {
    log.Write(change.usable ? EntryKind::kBack : EntryKind::kLost, change.line);
  }
}

// Makes the destination ready, trying again every interval, and meanwhile
// tells which folders cannot be read; false when a stop came first.
bool AwaitDestination(const WatchOptions& options, AccessCheck& access, ServiceLog& log,
                      const std::function<bool()>& stop_requested) {
  const std::string& destination = options.conversion.destination;
  SteadyWatchClock clock;
  std::string told;
  for (;;) {
    std::ostringstream problem;
    if (PrepareDestination(destination, problem)) break;
    if (const std::string line = WithoutLineEnd(problem.str()); line != told) {
      log.Write(EntryKind::kLost, line);
      told = line;
    }
    Tell(log, access.CheckFolders());
    clock.Wait(options.watch.interval, stop_requested);
    if (stop_requested()) return false;
  }
  if (!told.empty()) {
    log.Write(EntryKind::kBack, "corvane-convert: data files can be written into " + destination + " again");
  }
  return true;
}

}  // namespace

int RunServiceLoop(const WatchOptions& options, ServiceLog& log, const std::function<bool()>& stop_requested) {
  log.Write(EntryKind::kStarted, StartText(options));
  int status = common::kExitOk;
  try {
    DestinationLock lock;
    AccessCheck access(options.watch.folders, options.conversion.destination);
    if (AwaitDestination(options, access, log, stop_requested)) {
      // One watcher per destination: a second service, or a service beside
      // a watch, stops at once.
      bool refused = false;
      if (const std::string line = KeepDestination(lock, options.conversion.destination, "service run", refused);
          !line.empty()) {
        log.Write(refused ? EntryKind::kFailure : EntryKind::kNotice, "corvane-convert: " + line);
      }
      if (refused) {
        log.Write(EntryKind::kStopped, "corvane-convert stopped");
        return common::kExitUsage;
      }
      LogLines lines(log);
      WatchOptions watch = options;
      watch.watch.roots_told_elsewhere = true;
      status = RunWatchLoop(watch, lines.Stream(), 0, stop_requested, [&] {
        Tell(log, access.Check());
        // The lock follows a destination that is removed and made again.
        if (const std::string line = lock.Follow(options.conversion.destination); !line.empty()) {
          log.Write(EntryKind::kNotice, "corvane-convert: " + line);
        }
      });
    }
  } catch (const std::exception& error) {
    log.Write(EntryKind::kFailure, std::string("corvane-convert stopped: ") + error.what());
    return common::kExitNotices;
  }
  log.Write(EntryKind::kStopped, "corvane-convert stopped");
  return status;
}

}  // namespace batch
