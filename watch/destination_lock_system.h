// What the lock of a destination needs of the system: a lock named after a
// key that any process of the machine can take and that ends with its
// holder, and a note beside it that others can read.
#pragma once

#include <memory>
#include <string>

namespace batch::lock_system {

struct Lock;
struct LockDeleter {
  void operator()(Lock* lock) const;  // gives the lock back
};
using HeldLock = std::unique_ptr<Lock, LockDeleter>;

enum class Attempt { kTaken, kBusy, kFailed };
// Tries to take the lock `key` without waiting; the reason for kFailed goes
// to `problem`.
Attempt TryTake(const std::string& key, HeldLock& lock, std::string& problem);
// Whether a process holds the lock `key`: it is taken and given back at
// once when it is free.
bool Held(const std::string& key);
// Leaves `note` for those who find the lock held; false when it cannot.
bool WriteNote(Lock& lock, const std::string& note);
// The note of the lock's holder, or nothing.
std::string ReadNote(const std::string& key);

}  // namespace batch::lock_system
