#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace batch {

// corvane-convert watch --dest DIR FOLDER...: keeps DIR converted from the
// reports under the folders, looking again every interval, until a stop
// request (exit status 0); with --once, one pass that exits as the data
// command does. Message boxes go to `err` as one line each; on a terminal a
// status line follows them.
int RunWatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace batch
