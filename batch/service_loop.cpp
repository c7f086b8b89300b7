/*
 * Runs the watch unattended and tells its progress as log entries. RunServiceLoop writes a start
 * entry, waits until the destination can be prepared and then hands control to RunWatchLoop, whose
 * printed lines and access checks end up in the same ServiceLog. The stop request is passed to
 * both the wait and the loop, so a stop can end either stage. An exception leaves a failure entry
 * in place of the stopped one.
 */
#include "batch/service_loop.h"

#include <exception>
#include <sstream>

#include "batch/access_check.h"
#include "batch/destination.h"
#include "batch/usage.h"
#include "batch/watch_clock.h"

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "0.0.0"
#endif

namespace batch {

namespace {

// "2 s", "0.25 s".
std::string Seconds(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    // Adding 1000 keeps the leading zeros: for 2050 ms, "1050" without its first digit is "050",
    // cut to "05", which gives "2.05 s". The remainder is not zero here, so the trimming always
    // meets another digit.
    std::string decimals = std::to_string(1000 + ms % 1000).substr(1);
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text + " s";
}

std::string StartText(const WatchOptions& watch) {
  std::string folders;
  for (const std::string& folder : watch.folders) folders += (folders.empty() ? "" : ", ") + folder;
  const std::string how = watch.notices == NoticeUse::kNowhere
                              ? ", looking every " + Seconds(watch.interval)
                              : ", by change notices where " +
                                    std::string(watch.notices == NoticeUse::kEverywhere ? "it can"
                                                                                        : "folders are on a local disk") +
                                    " and looking every " + Seconds(watch.interval) + " elsewhere";
  return "corvane-convert " CORVANE_VERSION " started: converts the reports under " + folders + " into " +
         watch.destination + how + ", with a full look every " + Seconds(watch.rescan) +
         ", for reports unchanged for " + Seconds(watch.settle);
}

std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Makes the destination ready, trying again every interval; false when a
// stop came first.
bool AwaitDestination(const WatchOptions& watch, ServiceLog& log, const std::function<bool()>& stop_requested) {
  SteadyWatchClock clock;
  std::string told;
  for (;;) {
    std::ostringstream problem;
    if (PrepareDestination(watch.destination, problem)) break;
    // A problem that stays the same is logged once and not at every try; one with a different text
    // is logged anew.
    if (const std::string line = WithoutLineEnd(problem.str()); line != told) {
      log.Write(EntryKind::kLost, line);
      told = line;
    }
    clock.Wait(watch.interval, stop_requested);
    // Asked after the try and the wait, so the destination is tried at least once even if a stop
    // is already requested.
    if (stop_requested()) return false;
  }
  // If the first try worked, nothing was reported lost and no entry says that it is back.
  if (!told.empty()) {
    log.Write(EntryKind::kBack, "corvane-convert: data files can be written into " + watch.destination + " again");
  }
  return true;
}

}  // namespace

int RunServiceLoop(const ServiceSettings& settings, ServiceLog& log, const std::function<bool()>& stop_requested) {
  const WatchOptions& watch = settings.watch;
  log.Write(EntryKind::kStarted, StartText(watch));
  int status = kExitOk;
  try {
    if (AwaitDestination(watch, log, stop_requested)) {
      AccessCheck access(watch.folders, watch.destination);
      LogLines lines(log);
      status = RunWatchLoop(watch, lines.Stream(), false, stop_requested, [&] {
        for (const AccessChange& change : access.Check()) {
          log.Write(change.usable ? EntryKind::kBack : EntryKind::kLost, change.line);
        }
      });
    }
  } catch (const std::exception& error) {
    log.Write(EntryKind::kFailure, std::string("corvane-convert stopped: ") + error.what());
    return kExitNotices;
  }
  log.Write(EntryKind::kStopped, "corvane-convert stopped");
  return status;
}

}  // namespace batch
