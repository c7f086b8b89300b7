#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace batch {

// corvane-convert library LIBRARY [--out FILE]: reads the method library and
// writes the PC library to FILE, or to the default library name derived from
// LIBRARY. Message boxes go to `err` as one line each. Returns the exit
// status: 0 without messages, 1 with, 2 for a usage error.
int RunLibraryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace batch
