// The destination folder of the commands that write data files.
#pragma once

#include <string>

namespace batch {

// Makes the folder, with its parents, if it does not exist. The problem with
// it ("not a folder", or the system's reason), or nothing when it can take
// data files.
std::string PrepareDestination(const std::string& destination);

// The folder as data file names are put after it: ending in a separator.
std::string DestinationPrefix(const std::string& destination);

}  // namespace batch
