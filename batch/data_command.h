#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace batch {

// corvane-convert data --dest DIR PATH...: converts each report, or each
// epatemp.txt found under a folder, into DIR. Message boxes go to `err` as
// one line each. Returns the exit status: 0 without messages, 1 with, 2 for a
// usage error.
int RunDataCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress);

}  // namespace batch
