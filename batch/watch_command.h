#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/arguments.h"
#include "batch/notice_source.h"

namespace batch {

// corvane-convert watch --dest DIR FOLDER...: keeps DIR converted from the
// reports under the folders, looking again every interval, until a stop
// request (exit status 0); with --once, one pass that exits as the data
// command does. Message boxes go to `err` as one line each; on a terminal a
// status line follows them.
int RunWatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal);

struct WatchOptions {
  std::string destination;
  std::vector<std::string> folders;  // as given
  std::chrono::milliseconds interval{2000};  // between two looks at a polled folder
  std::chrono::milliseconds settle{5000};
  std::chrono::milliseconds rescan{600000};  // between two full looks that read every folder
  NoticeUse notices = NoticeUse::kLocalDisks;
  unsigned jobs = 0;
  bool once = false;
  std::string log;  // the conversion log; empty for none
};

// The watch options found in `parsed` (--dest, --interval, --settle,
// --rescan, --notify, --poll, --jobs, --once, --log and the folders) into
// `options`: the usage problem, or nothing when they are right. Options the
// caller's parser does not take keep their defaults.
std::string ReadWatchOptions(const Arguments& parsed, WatchOptions& options);

// The loop of watch over a destination that PrepareDestination accepted:
// looks, converts and waits until `stop_requested` (exit status 0), or makes
// one pass with `once`. `before_look`, if given, is called before the first
// look and then once every interval, before a look or while waiting for one.
int RunWatchLoop(const WatchOptions& options, std::ostream& err, bool terminal,
                 const std::function<bool()>& stop_requested, const std::function<void()>& before_look = {});

}  // namespace batch
