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
};

namespace {

// A lock found held without a note is asked again for about a second: its
// holder has just taken it and not yet left its note, or a data command
// looks whether it is held.
constexpr int kBusyAttempts = 50;
constexpr std::chrono::milliseconds kBusyPause{20};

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

std::string NoteText(const std::string& what) {
  const long long now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return "process " + std::to_string(common::ThisProcess()) + "\nstarted " + std::to_string(now) + "\naccount " +
         common::AccountName() + "\nwhat " + what + "\n";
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
  }
  keeper.known = process && started && !keeper.what.empty() && !common::ProcessIsGone(keeper.process);
  return keeper;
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
  for (int attempt = 0;; ++attempt) {
    lock_system::HeldLock lock;
    switch (lock_system::TryTake(key, lock, problem_)) {
      case lock_system::Attempt::kTaken:
        // Without its note the holder is still the holder, only not named.
        lock_system::WriteNote(*lock, NoteText(what));
        held_ = std::make_unique<Held>(Held{std::move(lock)});
        return Outcome::kTaken;
      case lock_system::Attempt::kFailed:
        return Outcome::kFailed;
      case lock_system::Attempt::kBusy:
        break;
    }
    keeper_ = ParseNote(lock_system::ReadNote(key));
    if (keeper_.known || attempt == kBusyAttempts) return Outcome::kKept;
    std::this_thread::sleep_for(kBusyPause);
  }
}

std::optional<Keeper> DestinationLock::KeeperOf(const std::string& destination) {
  std::string problem;
  const std::string key = KeyOf(destination, problem);
  if (key.empty() || !lock_system::Held(key)) return std::nullopt;
  return ParseNote(lock_system::ReadNote(key));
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
