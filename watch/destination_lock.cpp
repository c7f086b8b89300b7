#include "watch/destination_lock.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

#include "common/files/process_identity.h"
#include "common/files/raw_file.h"
#include "common/system_identity.h"
#include "watch/destination_lock_system.h"

namespace batch {

struct DestinationLock::Held {
  lock_system::HeldLock lock;
  std::string key;
  std::string what;
};

namespace {

// A lock found held without a note is asked again for about a second: its
// holder has just taken it and not yet left its note, or a data command
// looks whether it is held.
constexpr int kBusyAttempts = 50;
constexpr std::chrono::milliseconds kBusyPause{20};
// A folder removed gives up its identity, which the system may give to a
// new folder before the watcher that kept the old one follows it (every
// interval). Its lock is then a stale one for the new folder, which takes
// the next of a few locks of that identity instead.
constexpr int kSlots = 8;

// The folder's identity as the lock's key, "2049-1835009": device and inode
// on POSIX, volume serial number and file index on Windows. Empty, with the
// reason in `problem`, when the folder cannot be looked at.
std::string KeyOf(const std::string& destination, std::string& problem) {
  const common::raw_file::Target target = common::raw_file::ResolveTarget(destination);
  const common::raw_file::Attributes& folder = target.attributes;
  if (!folder.folder || !folder.id.known) {
    problem = folder.exists && !folder.folder ? "not a folder" : common::raw_file::LastErrorText();
    return {};
  }
  return std::to_string(folder.id.device) + "-" + std::to_string(folder.id.inode);
}

// The lock of slot `slot` of the identity `key`.
std::string SlotKey(const std::string& key, int slot) { return slot == 0 ? key : key + "-" + std::to_string(slot); }

// The folder a destination names, links followed, as the note keeps it.
std::string FolderOf(const std::string& destination) {
  return common::raw_file::ResolveTarget(destination).path;
}

std::string NoteText(const std::string& what, const std::string& folder) {
  const long long now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return "process " + std::to_string(common::ThisProcess()) + "\nstarted " + std::to_string(now) + "\naccount " +
         common::AccountName() + "\nwhat " + what + "\nfolder " + folder + "\n";
}

// The digits of `text` as a number; false for anything else.
template <typename Number>
bool ParseNumber(const std::string& text, Number& number) {
  if (text.empty() || text.size() > 18) return false;
  number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = static_cast<Number>(number * 10 + static_cast<Number>(c - '0'));
  }
  return true;
}

// The note as NoteText wrote it, known only when its process still runs.
Keeper ParseNote(const std::string& text) {
  Keeper keeper;
  bool process = false;
  bool started = false;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string name = line.substr(0, space);
    const std::string value = line.substr(space + 1);
    if (name == "process") process = ParseNumber(value, keeper.process);
    if (name == "started") started = ParseNumber(value, keeper.started);
    if (name == "account") keeper.account = value;
    if (name == "what") keeper.what = value;
    if (name == "folder") keeper.folder = value;
  }
  keeper.known = process && started && !keeper.what.empty() && !common::ProcessIsGone(keeper.process);
  return keeper;
}

bool StillKeeps(const Keeper& keeper, const std::string& key);

// The keeper of the folder of identity `key` in a slot other than `mine`,
// if there is one.
std::optional<Keeper> KeeperBesides(const std::string& key, int mine) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slot == mine || !lock_system::Held(SlotKey(key, slot))) continue;
    const Keeper keeper = ParseNote(lock_system::ReadNote(SlotKey(key, slot)));
    if (StillKeeps(keeper, key)) return keeper;
  }
  return std::nullopt;
}

// Whether the keeper of a lock of the identity `key` keeps a folder of that
// identity still: false once its folder was removed (and perhaps made
// again), which it has not followed yet. A note without its folder counts.
bool StillKeeps(const Keeper& keeper, const std::string& key) {
  if (keeper.folder.empty()) return true;
  std::string problem;
  return KeyOf(keeper.folder, problem) == key;
}

std::string LocalTimeText(long long seconds) {
  const auto when = static_cast<std::time_t>(seconds);
  char text[32] = "?";
  // Only the thread that gives the lines asks for the local time.
  if (const std::tm* local = std::localtime(&when)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  return text;
}

}  // namespace

std::string KeeperText(const Keeper& keeper) {
  if (!keeper.known) return "another watcher (its process is not known)";
  std::string text = "corvane-convert " + keeper.what + " (process " + std::to_string(keeper.process);
  if (!keeper.account.empty()) text += ", account " + keeper.account;
  return text + ", started " + LocalTimeText(keeper.started) + ")";
}

DestinationLock::DestinationLock() = default;
DestinationLock::~DestinationLock() = default;

DestinationLock::Outcome DestinationLock::Take(const std::string& destination, const std::string& what) {
  const std::string key = KeyOf(destination, problem_);
  if (key.empty()) return Outcome::kFailed;
  const Outcome outcome = TakeKey(key, FolderOf(destination), what);
  if (outcome == Outcome::kTaken) refused_key_.clear();
  return outcome;
}

DestinationLock::Outcome DestinationLock::TakeKey(const std::string& key, const std::string& folder,
                                                  const std::string& what) {
  for (int slot = 0; slot < kSlots; ++slot) {
    const std::string slot_key = SlotKey(key, slot);
    for (int attempt = 0;; ++attempt) {
      lock_system::HeldLock lock;
      switch (lock_system::TryTake(slot_key, lock, problem_)) {
        case lock_system::Attempt::kTaken:
          // Without its note the holder is still the holder, only not named.
          lock_system::WriteNote(*lock, NoteText(what, folder));
          // A lower slot given up by its stale holder may have been taken
          // while a higher one keeps the folder: the higher one stays.
          if (const std::optional<Keeper> other = KeeperBesides(key, slot)) {
            keeper_ = *other;
            return Outcome::kKept;
          }
          held_ = std::make_unique<Held>(Held{std::move(lock), key, what});
          return Outcome::kTaken;
        case lock_system::Attempt::kFailed:
          return Outcome::kFailed;
        case lock_system::Attempt::kBusy:
          break;
      }
      keeper_ = ParseNote(lock_system::ReadNote(slot_key));
      if (keeper_.known || attempt == kBusyAttempts) break;
      std::this_thread::sleep_for(kBusyPause);
    }
    if (StillKeeps(keeper_, key)) return Outcome::kKept;
  }
  return Outcome::kKept;
}

std::string DestinationLock::Follow(const std::string& destination) {
  if (!held_) return {};
  std::string problem;
  const std::string key = KeyOf(destination, problem);
  if (key.empty() || key == held_->key) return {};
  // The old lock is kept until the new one is had.
  std::unique_ptr<Held> old = std::move(held_);
  const std::string what = old->what;
  if (TakeKey(key, FolderOf(destination), what) == Outcome::kTaken) return {};
  held_ = std::move(old);
  if (key == refused_key_) return {};
  refused_key_ = key;
  return destination + " was made again and is kept now by " + KeeperText(keeper_) +
         " too; one watcher per destination";
}

std::optional<Keeper> DestinationLock::KeeperOf(const std::string& destination) {
  std::string problem;
  const std::string key = KeyOf(destination, problem);
  if (key.empty()) return std::nullopt;
  return KeeperBesides(key, kSlots);
}

std::string KeepDestination(DestinationLock& lock, const std::string& destination, const std::string& what,
                            bool& refused) {
  refused = false;
  switch (lock.Take(destination, what)) {
    case DestinationLock::Outcome::kTaken:
      return {};
    case DestinationLock::Outcome::kKept:
      refused = true;
      return destination + " is kept already by " + KeeperText(lock.KeptBy()) + "; one watcher per destination";
    case DestinationLock::Outcome::kFailed:
      break;
  }
  return "cannot make sure that no other watcher keeps " + destination + ": " + lock.Problem();
}

}  // namespace batch
