/*
 * Pins down both the bytes a committed writer leaves on disk and what it must not touch. The tests
 * prepare a temporary folder, queue text with Write, call Commit once, and compare the folder with
 * an expected byte string or an earlier Snapshot. Failures are expected from Commit alone, so a
 * writer may be built and filled for an impossible target first.
 */
#include "common/text_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_error.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::ReadBytes;
using test_support::Snapshot;
using test_support::TempDir;
using test_support::WriteBytes;

TEST(TextFileWriter, WritesEveryLineFeedAsCrLfAndReplacesTheTarget) {
  TempDir dir;
  WriteBytes(dir.File("out.txt"), "old contents");
  common::TextFileWriter writer(dir.File("out.txt"));
  writer.Write("a\nb");
  writer.Write("\n\n");
  writer.Write("");
  writer.Commit();
  // The pieces join with nothing between them: "b" from the first call gets its line end from the
  // second, whose other line feed gives the blank line.
  EXPECT_EQ(ReadBytes(dir.File("out.txt")), "a\r\nb\r\n\r\n");
  EXPECT_EQ(Snapshot(dir.Path().string()).size(), 1u);  // no temporary left
}

TEST(TextFileWriter, LeavesEverythingAsItWasOnFailure) {
  struct Case {
    const char* name;
    void (*arrange)(const TempDir&);
    std::string target;  // relative to the folder
    // A negative value also exempts the case from the skip on systems without size limits. With 3,
    // the 15 bytes of "new\r\ncontents\r\n" cannot all be written.
    long long size_limit = -1;
  };
  const Case cases[] = {
      {"missing folder", [](const TempDir&) {}, "nowhere/out.txt"},
      {"target is a folder", [](const TempDir& d) { std::filesystem::create_directory(d.Path() / "sub"); }, "sub"},
      {"write fails halfway", [](const TempDir&) {}, "out.txt", 3},
  };
  for (const auto& c : cases) {
    if (c.size_limit >= 0 && !test_support::FileSizeLimit::Supported()) continue;
    TempDir dir;
    WriteBytes(dir.File("out.txt"), "good old file");
    c.arrange(dir);
    // Taken after arrange, so that a folder made by the case counts as part of the state to keep.
    const auto before = Snapshot(dir.Path().string());
    common::TextFileWriter writer(dir.File(c.target));
    writer.Write("new\ncontents\n");
    {
      test_support::FileSizeLimit limit(c.size_limit);
      EXPECT_THROW(writer.Commit(), common::FileError) << c.name;
    }
    EXPECT_EQ(Snapshot(dir.Path().string()), before) << c.name;
  }
}

TEST(TextFileWriter, NeverWritesIntoAFileLeftBesideTheTarget) {
  // Temporary files are named target.~N.tmp; stale ones from an earlier run
  // must be passed over, not truncated and renamed away.
  TempDir dir;
  for (int n = 0; n < 50; ++n) WriteBytes(dir.File("out.txt.~" + std::to_string(n) + ".tmp"), "stale");
  const auto before = Snapshot(dir.Path().string());
  common::TextFileWriter writer(dir.File("out.txt"));
  writer.Write("new\n");
  writer.Commit();
  auto after = Snapshot(dir.Path().string());
  // If the target were missing, the lookup would insert an empty string and fail the comparison
  // instead of throwing.
  EXPECT_EQ(after["out.txt"], "new\r\n");
  after.erase("out.txt");
  EXPECT_EQ(after, before);
}

}  // namespace
