// One watcher per destination. A watch or a service takes the lock of its
// destination folder before it converts anything: a lock of the system's
// that ends with the process holding it (flock on POSIX, a named mutex on
// Windows), named after the folder's identity, so that every spelling of
// one folder (a relative path, a link, a trailing separator, another case
// on Windows) meets the same lock. The holder keeps a note beside it of who
// it is, for the line that refuses the next. Nothing goes into the folder.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace batch {

// Who keeps a destination, as its holder's note tells.
struct Keeper {
  bool known = false;  // the note was found, of a process that runs
  unsigned long process = 0;
  long long started = 0;  // seconds since 1970
  std::string account;
  std::string what;    // the command: "watch", "service run"
  std::string folder;  // the folder it keeps, links followed
};

// "corvane-convert watch (process 4242, account lab, started 2026-01-02
// 13:40:02)", the time local; "another watcher (its process is not known)".
std::string KeeperText(const Keeper& keeper);

class DestinationLock {
 public:
  DestinationLock();
  // Gives the lock back.
  ~DestinationLock();
  DestinationLock(const DestinationLock&) = delete;
  DestinationLock& operator=(const DestinationLock&) = delete;

  enum class Outcome { kTaken, kKept, kFailed };
  // Takes the lock of the existing folder `destination` for this process,
  // the command `what`. kKept: another process holds it, KeptBy() tells
  // who; kFailed: it could not be taken, Problem() says why.
  Outcome Take(const std::string& destination, const std::string& what);
  const Keeper& KeptBy() const { return keeper_; }

  // A destination removed and made again while it is kept has a new
  // identity: the lock moves there, so that the old one, which the system
  // may give to another folder, refuses nobody. Call it now and then with
  // the destination as given. Empty, or the line to give (once) when
  // another process took the new folder first.
  std::string Follow(const std::string& destination);
  const std::string& Problem() const { return problem_; }

  // Who keeps `destination`, if a process holds its lock. The lock is taken
  // for a moment to find out; a watch starting then finds it held and asks
  // again, so none is refused for it.
  static std::optional<Keeper> KeeperOf(const std::string& destination);

 private:
  struct Held;
  // Takes a lock of the identity `key` for `folder`.
  Outcome TakeKey(const std::string& key, const std::string& folder, const std::string& what);

  std::unique_ptr<Held> held_;
  Keeper keeper_;
  std::string problem_;
  std::string refused_key_;  // the identity Follow last found taken
};

// Takes the lock for the command `what` on `destination` (as given, as
// the text names it): empty when it was taken. Else the text to give, and
// `refused` tells whether another process keeps the destination, which
// ends the command; a lock that cannot be taken is said and the command
// goes on.
std::string KeepDestination(DestinationLock& lock, const std::string& destination, const std::string& what,
                            bool& refused);

}  // namespace batch
