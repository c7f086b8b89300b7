// One watcher per destination: the lock is the folder's, whatever spelling
// names it, and is held until its holder lets go.
#include "watch/destination_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/files/process_identity.h"
#include "common/system_identity.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using batch::DestinationLock;
using batch::Keeper;

// A lock belongs to whoever takes it: another process, or here another
// thread (a Windows mutex would be taken again by its own thread).
template <typename Result>
Result Elsewhere(const std::function<Result()>& task) {
  std::optional<Result> result;
  std::thread([&] { result = task(); }).join();
  return *result;
}

struct Attempt {
  DestinationLock::Outcome outcome;
  Keeper keeper;
};

Attempt TakeElsewhere(const std::string& destination) {
  return Elsewhere<Attempt>([&] {
    DestinationLock lock;
    const DestinationLock::Outcome outcome = lock.Take(destination, "service run");
    return Attempt{outcome, lock.KeptBy()};
  });
}

std::optional<Keeper> KeeperElsewhere(const std::string& destination) {
  return Elsewhere<std::optional<Keeper>>([&] { return DestinationLock::KeeperOf(destination); });
}

std::vector<std::string> SpellingsOf(const test_support::TempDir& dir) {
  const std::string out = dir.File("out");
  std::vector<std::string> spellings = {out, out + static_cast<char>(fs::path::preferred_separator), dir.File("out/."),
                                        dir.File("other/../out")};
  // From the current folder, where it lies on the same drive.
  if (const fs::path relative = fs::relative(out); !relative.empty()) spellings.push_back(relative.string());
#if defined(_WIN32)
  std::string upper = out;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  spellings.push_back(upper);
#else
  fs::create_directory_symlink(out, dir.File("link"));
  spellings.push_back(dir.File("link"));
  spellings.push_back(dir.File("link/"));
#endif
  return spellings;
}

TEST(DestinationLock, ASecondHolderOfTheSameFolderIsRefusedWhateverItsSpelling) {
  test_support::TempDir dir;
  fs::create_directories(dir.File("out"));
  fs::create_directories(dir.File("other"));
  const auto before = std::chrono::system_clock::now() - std::chrono::seconds(1);
  {
    DestinationLock first;
    ASSERT_EQ(first.Take(dir.File("out"), "watch"), DestinationLock::Outcome::kTaken) << first.Problem();
    for (const std::string& spelling : SpellingsOf(dir)) {
      const Attempt second = TakeElsewhere(spelling);
      EXPECT_EQ(second.outcome, DestinationLock::Outcome::kKept) << spelling;
      const std::optional<Keeper> keeper = KeeperElsewhere(spelling);
      ASSERT_TRUE(keeper.has_value()) << spelling;
      for (const Keeper& told : {second.keeper, *keeper}) {
        EXPECT_TRUE(told.known) << spelling;
        EXPECT_EQ(told.process, common::ThisProcess()) << spelling;
        EXPECT_EQ(told.what, "watch") << spelling;
        EXPECT_EQ(told.account, common::AccountName()) << spelling;
        const auto started = std::chrono::system_clock::time_point(std::chrono::seconds(told.started));
        EXPECT_GE(started, before) << spelling;
        EXPECT_LE(started, std::chrono::system_clock::now()) << spelling;
      }
    }
    // Another folder has a lock of its own.
    EXPECT_EQ(TakeElsewhere(dir.File("other")).outcome, DestinationLock::Outcome::kTaken);
  }
  // Given back with its holder.
  EXPECT_FALSE(KeeperElsewhere(dir.File("out")).has_value());
  EXPECT_EQ(TakeElsewhere(dir.File("out/")).outcome, DestinationLock::Outcome::kTaken);
  // A folder that is not there has no lock to take.
  DestinationLock missing;
  EXPECT_EQ(missing.Take(dir.File("missing"), "watch"), DestinationLock::Outcome::kFailed);
  EXPECT_NE(missing.Problem(), "");
}

// A destination removed and made again while it is kept has a new
// identity: the lock follows it there, and the old identity, which the
// system may give to any new folder, refuses nobody.
TEST(DestinationLock, FollowsItsFolderWhenItIsMadeAgain) {
  test_support::TempDir dir;
  fs::create_directories(dir.File("out"));
  DestinationLock lock;
  ASSERT_EQ(lock.Take(dir.File("out"), "watch"), DestinationLock::Outcome::kTaken) << lock.Problem();
  EXPECT_EQ(lock.Follow(dir.File("out")), "");
  fs::remove(dir.File("out"));
  // The folder made first is the likeliest to get the identity given up.
  fs::create_directories(dir.File("other"));
  fs::create_directories(dir.File("out"));
  EXPECT_EQ(lock.Follow(dir.File("out")), "");
  EXPECT_EQ(TakeElsewhere(dir.File("out")).outcome, DestinationLock::Outcome::kKept);
  EXPECT_EQ(TakeElsewhere(dir.File("other")).outcome, DestinationLock::Outcome::kTaken);
  // While the folder is away there is nothing to follow.
  fs::remove(dir.File("out"));
  EXPECT_EQ(lock.Follow(dir.File("out")), "");
}

TEST(DestinationLock, TheLineNamesTheHoldersProcessAndWhenItStarted) {
  test_support::TempDir dir;
  fs::create_directories(dir.File("out"));
  DestinationLock first;
  bool refused = true;
  EXPECT_EQ(batch::KeepDestination(first, dir.File("out"), "watch", refused), "");
  EXPECT_FALSE(refused);
  const std::string line = Elsewhere<std::string>([&] {
    DestinationLock second;
    bool second_refused = false;
    const std::string text = batch::KeepDestination(second, dir.File("out"), "watch", second_refused);
    return second_refused ? text : std::string();
  });
  const std::string head = dir.File("out") + " is kept already by corvane-convert watch (process " +
                           std::to_string(common::ThisProcess()) + ", account " + common::AccountName() + ", started ";
  EXPECT_EQ(line.substr(0, head.size()), head);
  // The local time, "2026-01-02 13:40:02".
  EXPECT_EQ(line.substr(head.size() + 19), "); one watcher per destination");
  EXPECT_EQ(batch::KeeperText(Keeper{}), "another watcher (its process is not known)");
}

}  // namespace
