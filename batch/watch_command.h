#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/arguments.h"
#include "watch/watch_loop.h"

namespace batch {

// corvane-convert watch --dest DIR FOLDER...: keeps DIR converted from the
// reports under the folders, looking again every interval, until a stop
// request (exit status 0); with --once, one pass that exits as the data
// command does. Message boxes go to `err` as one line each; on a terminal a
// status line follows them.
int RunWatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal);

// The watch options found in `parsed` (--dest, --interval, --settle,
// --rescan, --notify, --poll, --jobs, --once, --log and the folders) into
// `options`: the usage problem, or nothing when they are right. Options the
// caller's parser does not take keep their defaults. Nothing is looked at.
std::string ParseWatchOptions(const Arguments& parsed, WatchOptions& options);

// The usage problem of the folders as they are (one that is there but is no
// folder), or nothing. Each is looked at, which a share may keep waiting;
// `before_each_look`, when given, is called before each.
std::string WatchedFoldersProblem(const std::vector<std::string>& folders,
                                  const std::function<void()>& before_each_look = {});

// Both.
std::string ReadWatchOptions(const Arguments& parsed, WatchOptions& options);

}  // namespace batch
