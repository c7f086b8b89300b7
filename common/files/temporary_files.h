// The temporary files in flight, so that a stop by signal removes them
// before the program ends: an interrupted run leaves none behind.
#pragma once

#include <string>

namespace common::temporary_files {

// The most temporary files registered at once: what the batch's threads and
// its files awaiting their names may hold together.
inline constexpr int kMaxInFlight = 2048;

// A new name for a temporary file in `folder` (not empty): short whatever
// the target's length, hidden on POSIX, and telling which process made it.
std::string NewName(const std::string& folder);

// Removes the temporary files in `folder` left by programs that no longer
// run (stopped outright, with no chance to clean up), and the hidden folders
// of their own that earlier versions made there. Call it before this
// program writes there: a name of this process's own that it has not
// registered counts as left behind.
void RemoveStale(const std::string& folder);

// Holds `path` in the register for as long as it lives. Throws FileError
// when kMaxInFlight files are registered already; a path of 4096 bytes or
// more is not registered.
class Registration {
 public:
  explicit Registration(const std::string& path);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  int slot_ = -1;
};

// Removes every registered file. Safe inside a signal handler.
void RemoveAll() noexcept;

}  // namespace common::temporary_files
