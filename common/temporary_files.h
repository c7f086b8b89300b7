// The temporary files in flight, so that a stop by signal removes them
// before the program ends: an interrupted run leaves none behind.
#pragma once

#include <string>

namespace common::temporary_files {

// A new name for a temporary file in `folder` (not empty): short whatever
// the target's length, hidden on POSIX, and telling which process made it.
std::string NewName(const std::string& folder);

// Removes the temporary files in `folder` left by programs that no longer
// run (stopped outright, with no chance to clean up), and their own folders.
void RemoveStale(const std::string& folder);

// A folder of this process's own inside `folder` (not empty; hidden, named
// after the process), made on first use, for temporary names: in a folder of
// thousands of files every name given and taken away costs a search through
// it, in a small one next to nothing. Its files are registered like any;
// the folder itself goes with RemoveAll and RemoveOwnFolders. Empty when it
// cannot be made.
std::string OwnFolder(const std::string& folder);
// Removes the folders OwnFolder made, once their files are gone; the next
// OwnFolder makes its folder anew.
void RemoveOwnFolders() noexcept;

// Holds `path` in the register for as long as it lives.
class Registration {
 public:
  explicit Registration(const std::string& path);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  int slot_ = -1;
};

// Removes every registered file, then the own folders. Safe inside a signal
// handler.
void RemoveAll() noexcept;

// What SIGINT and SIGTERM (Ctrl-C and Ctrl-Break on Windows) do:
// - RemoveOnInterrupt: the registered files are removed at once, then the
//   program ends as it would have without.
// - StopOnInterrupt: the signal is noted and the program stops itself once
//   the work in hand is done (see Interrupted and EndAsInterrupted).
// Either way, from the signal on, no temporary file takes the place of a
// target any more: the writer removes it and fails instead.
void RemoveOnInterrupt();
void StopOnInterrupt();

// The signal that asked the program to stop, or 0.
int Interrupted();

// Ends the program as the signal noted would have ended it.
[[noreturn]] void EndAsInterrupted();

}  // namespace common::temporary_files
