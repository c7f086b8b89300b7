// The destination folder of the commands that write data files.
#pragma once

#include <ostream>
#include <string>

namespace batch {

// Makes the folder, with its parents, if it does not exist, and removes what
// a run stopped outright left in it. False, with a line on `err` that names
// the folder and the problem ("not a folder", or the system's reason), when
// it cannot take data files.
bool PrepareDestination(const std::string& destination, std::ostream& err);

// The same look without making anything: true when the folder can take data
// files, being one, or there being no file in the way of making it.
bool DestinationUsable(const std::string& destination, std::ostream& err);

// The folder as data file names are put after it: ending in a separator.
std::string DestinationPrefix(const std::string& destination);

}  // namespace batch
