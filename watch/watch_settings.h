// How a watch looks: the folders, how long a report must stay unchanged, the
// pace of its looks and where change notices are used. The defaults and
// limits here are the ones the command line takes and its help shows.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "watch/notice_source.h"

namespace batch {

// A duration the command line takes in seconds, with its limits.
struct SecondsSetting {
  std::chrono::milliseconds fallback;  // the default
  std::chrono::milliseconds least;
  std::chrono::milliseconds most;
};

// A faster pace than the clock's own steps gains nothing; an hour of settling
// or an hour between looks is already more than a sequence needs.
inline constexpr SecondsSetting kSettle{std::chrono::seconds(5), std::chrono::seconds(0), std::chrono::hours(1)};
inline constexpr SecondsSetting kInterval{std::chrono::seconds(2), std::chrono::milliseconds(50),
                                          std::chrono::hours(1)};
inline constexpr SecondsSetting kRescan{std::chrono::minutes(10), std::chrono::seconds(1), std::chrono::hours(24)};

struct WatchSettings {
  std::vector<std::string> folders;  // as given: reports are named from them
  std::chrono::milliseconds settle = kSettle.fallback;
  std::chrono::milliseconds interval = kInterval.fallback;  // between two looks at a polled root
  std::chrono::milliseconds rescan = kRescan.fallback;      // between two full looks that read every folder
  NoticeUse notices = NoticeUse::kLocalDisks;
  // Whether the folders given are read is told by whoever runs the watch
  // (the service's access check): one given that cannot be read gives no
  // line of the watch's own. Folders inside them still do.
  bool roots_told_elsewhere = false;
  // One pass for a scheduler: every look is a full one that reads every
  // folder, in path order, and nothing is kept for looks to come.
  bool once = false;
};

// "2", "0.05", "600": whole seconds and the decimals needed.
std::string SecondsText(std::chrono::milliseconds duration);

}  // namespace batch
