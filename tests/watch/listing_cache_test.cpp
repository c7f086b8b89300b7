// The listings a poll keeps: a folder's is taken again while its time is the
// same, and what is kept below a folder outlives a new listing of it.
#include "watch/listing_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/files/native_path.h"
#include "tests/support/report_files.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::TempDir;

constexpr long long kTrustNothing = std::numeric_limits<long long>::min();

class Tree {
 public:
  Tree() {
    Put("root/a/S1.D/epatemp.txt", "1");
    Put("root/b/S2.D/EPATEMP.TXT", "2");
    for (const char* folder : {"root/a/S1.D", "root/b/S2.D", "root/a", "root/b", "root"}) Age(folder, -48h);
    cache_ = batch::ListingCache(common::SystemPathText(Path("root")));
  }

  std::string Path(const std::string& relative) const { return dir_.File(relative); }
  void Put(const std::string& relative, const std::string& bytes) { batch_test::Put(dir_, relative, bytes); }
  void Age(const std::string& folder, std::chrono::hours shift) {
    test_support::SetModifiedFromNow(Path(folder), shift);
  }
  // Changes what a folder holds and leaves it its time, as no listing can
  // tell: what a listing then gives was kept.
  template <typename Change>
  void Unseen(const std::string& folder, Change change) {
    const long long time = test_support::ModifiedNs(Path(folder));
    change();
    test_support::SetModifiedNs(Path(folder), time);
  }

  // Its folders with a separator after them, and its files, in order.
  std::vector<std::string> List(const std::string& folder, long long trust_before = kTrustNothing) {
    std::vector<data_conv::ListedEntry> entries;
    const std::string problem = cache_.List(
        common::SystemPathText(Path(folder)), entries,
        [](const std::string& name, const std::string&) { ADD_FAILURE() << name; }, trust_before);
    EXPECT_EQ(problem, "") << folder;
    return Sorted(entries);
  }
  static std::vector<std::string> Sorted(const std::vector<data_conv::ListedEntry>& entries) {
    std::vector<std::string> names;
    for (const data_conv::ListedEntry& entry : entries) names.push_back(entry.name + (entry.folder ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Relist(const std::string& folder) {
    std::vector<data_conv::ListedEntry> entries;
    EXPECT_EQ(cache_.Relist(common::SystemPathText(Path(folder)), entries,
                            [](const std::string& name, const std::string&) { ADD_FAILURE() << name; }),
              "");
    return Sorted(entries);
  }
  void ListAll() {
    for (const char* folder : {"root", "root/a", "root/a/S1.D", "root/b", "root/b/S2.D"}) List(folder);
  }
  batch::ListingCache& Cache() { return cache_; }

 private:
  TempDir dir_;
  batch::ListingCache cache_;
};

using Names = std::vector<std::string>;

TEST(ListingCache, AFolderIsListedAgainOnlyWhenItsTimeChangesAndTheFoldersBelowKeepTheirs) {
  Tree tree;
  tree.ListAll();
  EXPECT_EQ(tree.Cache().Kept(), 5u);
  tree.Unseen("root/a", [&] { tree.Put("root/a/S3.D/epatemp.txt", "3"); });
  EXPECT_EQ(tree.List("root/a"), (Names{"S1.D/"}));

  // The root gets a folder and a new time: listed again, with the folders
  // below still as kept.
  fs::create_directory(tree.Path("root/c"));
  tree.Age("root", -47h);
  EXPECT_EQ(tree.List("root"), (Names{"a/", "b/", "c/"}));
  EXPECT_EQ(tree.List("root/a"), (Names{"S1.D/"}));
  EXPECT_EQ(tree.List("root/b/S2.D"), (Names{"EPATEMP.TXT"}));
  EXPECT_EQ(tree.List("root/c"), Names{});

  // Once its time changes, the folder is read.
  tree.Age("root/a", -46h);
  EXPECT_EQ(tree.List("root/a"), (Names{"S1.D/", "S3.D/"}));
  EXPECT_EQ(tree.List("root/a/S3.D"), (Names{"epatemp.txt"}));

  // Unless it holds no folders and is trusted: changed before the time
  // given. A folder that holds folders is looked at all the same.
  const long long in_an_hour = (std::chrono::system_clock::now() + 1h).time_since_epoch() / 1ns;
  fs::remove(tree.Path("root/b/S2.D/EPATEMP.TXT"));
  tree.Age("root/b/S2.D", -45h);
  EXPECT_EQ(tree.List("root/b/S2.D", in_an_hour), (Names{"EPATEMP.TXT"}));
  EXPECT_EQ(tree.List("root/b/S2.D"), Names{});
  fs::create_directory(tree.Path("root/b/S4.D"));
  tree.Age("root/b", -45h);
  EXPECT_EQ(tree.List("root/b", in_an_hour), (Names{"S2.D/", "S4.D/"}));

  // A full look reads each folder anew, what no time tells included, and
  // keeps what it read.
  fs::create_directory(tree.Path("root/b/S5.D"));
  tree.Age("root/b", -44h);
  EXPECT_EQ(tree.Relist("root/b"), (Names{"S2.D/", "S4.D/", "S5.D/"}));
  EXPECT_EQ(tree.List("root/b"), (Names{"S2.D/", "S4.D/", "S5.D/"}));
  EXPECT_EQ(tree.Cache().Distrusted(), batch::ListingCache::Distrust::kNone);
  const std::size_t kept = tree.Cache().Kept();

  // Where it finds what a folder's unchanged time did not announce, no time
  // is trusted any more: every folder is read at every poll, and no listing
  // is kept.
  tree.Unseen("root/a", [&] { fs::remove_all(tree.Path("root/a/S3.D")); });
  EXPECT_EQ(tree.List("root/a"), (Names{"S1.D/", "S3.D/"}));
  EXPECT_EQ(tree.Relist("root/a"), (Names{"S1.D/"}));
  EXPECT_EQ(tree.Cache().Distrusted(), batch::ListingCache::Distrust::kUnannounced);
  tree.Unseen("root/a", [&] { fs::create_directory(tree.Path("root/a/S7.D")); });
  EXPECT_EQ(tree.List("root/a"), (Names{"S1.D/", "S7.D/"}));
  tree.Unseen("root/b/S2.D", [&] { tree.Put("root/b/S2.D/epatemp.txt", "2"); });
  EXPECT_EQ(tree.List("root/b/S2.D", in_an_hour), (Names{"epatemp.txt"}));
  EXPECT_LT(tree.Cache().Kept(), kept);

  tree.Cache().Clear();
  EXPECT_EQ(tree.Cache().Kept(), 0u);
  EXPECT_EQ(tree.Cache().Distrusted(), batch::ListingCache::Distrust::kUnannounced);
}

// A file system that keeps no folder times (a share through a FUSE client
// gives 1970-01-01): no time is trusted from the first listing on.
TEST(ListingCache, FolderTimesOfBefore1980AreNotTrusted) {
  Tree tree;
  test_support::SetModifiedNs(tree.Path("root/a"), 0);
  tree.ListAll();
  EXPECT_EQ(tree.Cache().Distrusted(), batch::ListingCache::Distrust::kNotKept);
  tree.Unseen("root", [&] { fs::create_directory(tree.Path("root/c")); });
  EXPECT_EQ(tree.List("root"), (Names{"a/", "b/", "c/"}));
}

TEST(ListingCache, AFolderRemovedAndMadeAgainIsReadAndNothingRecentOrOutsideIsKept) {
  Tree tree;
  tree.ListAll();

  // Gone from the root's listing, then back with other entries and its old
  // time: its old listing went with it.
  const long long old_time = test_support::ModifiedNs(tree.Path("root/a"));
  fs::remove_all(tree.Path("root/a"));
  tree.Age("root", -47h);
  EXPECT_EQ(tree.List("root"), (Names{"b/"}));
  tree.Put("root/a/S5.D/epatemp.txt", "5");
  test_support::SetModifiedNs(tree.Path("root/a"), old_time);
  tree.Age("root", -46h);
  EXPECT_EQ(tree.List("root"), (Names{"a/", "b/"}));
  EXPECT_EQ(tree.List("root/a"), (Names{"S5.D/"}));

  // Changed a moment ago: read at every listing until its time is older.
  const std::size_t kept = tree.Cache().Kept();
  tree.Age("root/b", 0h);
  tree.Unseen("root/b", [&] { fs::create_directory(tree.Path("root/b/S6.D")); });
  EXPECT_EQ(tree.List("root/b"), (Names{"S2.D/", "S6.D/"}));
  EXPECT_EQ(tree.Cache().Kept(), kept - 1);

  // Outside the root, even where its name begins alike: read, not kept.
  tree.Put("root2/S7.D/epatemp.txt", "7");
  tree.Age("root2", -48h);
  EXPECT_EQ(tree.List("root2"), (Names{"S7.D/"}));
  EXPECT_EQ(tree.Cache().Kept(), kept - 1);
}

}  // namespace
