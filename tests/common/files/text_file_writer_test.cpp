#include "common/files/text_file_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "common/files/file_error.h"
#include "common/files/temporary_files.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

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
  EXPECT_EQ(ReadBytes(dir.File("out.txt")), "a\r\nb\r\n\r\n");
  EXPECT_EQ(Snapshot(dir.Path().string()).size(), 1u);  // no temporary left
}

TEST(TextFileWriter, LeavesEverythingAsItWasOnFailure) {
  struct Case {
    const char* name;
    bool (*arrange)(const TempDir&);  // false: this system cannot set the case up
    std::string target;               // relative to the folder
    std::string reason;               // empty: the system's own words
    long long size_limit = -1;
  };
  const auto folder = [](const TempDir& d) { return fs::create_directory(d.Path() / "sub"); };
  const auto nothing = [](const TempDir&) { return true; };
  const Case cases[] = {
      {"missing folder", nothing, "nowhere/out.txt", ""},
      {"target is a folder", folder, "sub", "Is a directory"},
      {"target is a folder, with a separator", folder, "sub/", "Is a directory"},
      {"target is the folder itself", nothing, ".", "Is a directory"},
      {"write fails halfway", nothing, "out.txt", "", 3},
#if !defined(_WIN32)
      // A rename over either would leave a plain file where the pipe or the
      // device was (as root, "--out /dev/null" would replace /dev/null).
      {"target is a pipe", [](const TempDir& d) { return ::mkfifo(d.File("pipe").c_str(), 0644) == 0; }, "pipe",
       "Not a regular file"},
      {"target is a device",
       [](const TempDir& d) { return ::mknod(d.File("null").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; }, "null",
       "Not a regular file"},
#endif
  };
  // The snapshot holds regular files only: a pipe or a device replaced by
  // a file shows as a new entry.
  for (const auto& c : cases) {
    if (c.size_limit >= 0 && !test_support::FileSizeLimit::Supported()) continue;
    TempDir dir;
    WriteBytes(dir.File("out.txt"), "good old file");
    if (!c.arrange(dir)) continue;  // e.g. no right to make a device
    const auto before = Snapshot(dir.Path().string());
    common::TextFileWriter writer(dir.File(c.target));
    writer.Write("new\ncontents\n");
    try {
      test_support::FileSizeLimit limit(c.size_limit);
      writer.Commit();
      ADD_FAILURE() << c.name << ": no FileError";
    } catch (const common::FileError& error) {
      if (!c.reason.empty()) {
        EXPECT_EQ(error.Reason(), c.reason) << c.name;
      }
    }
    EXPECT_EQ(Snapshot(dir.Path().string()), before) << c.name;
  }
}

TEST(TextFileWriter, NeverWritesIntoAFileLeftBesideTheTarget) {
  // Files that hold the next temporary names (left by an earlier process of
  // the same number) must be passed over, not truncated and renamed away.
  TempDir dir;
  const std::string next = common::temporary_files::NewName(dir.Path().string());
  const auto dash = next.rfind('-');
  const unsigned long sequence = std::stoul(next.substr(dash + 1), nullptr, 16);
  for (unsigned long n = sequence + 1; n <= sequence + 50; ++n) {
    char number[32];
    std::snprintf(number, sizeof number, "%lx.tmp", n);
    WriteBytes(next.substr(0, dash + 1) + number, "stale");
  }
  WriteBytes(dir.File("out.txt"), "old\r\n");
  const auto before = Snapshot(dir.Path().string());
  common::TextFileWriter writer(dir.File("out.txt"));
  writer.Write("new\n");
  writer.Commit();
  auto after = Snapshot(dir.Path().string());
  EXPECT_EQ(after["out.txt"], "new\r\n");
  after.erase("out.txt");
  auto expected = before;
  expected.erase("out.txt");
  EXPECT_EQ(after, expected);
}

std::string Written(const std::string& path, const std::string& text) {
  common::TextFileWriter writer(path);
  writer.Write(text);
  writer.Commit();
  return test_support::ReadBytes(path);
}

#if !defined(_WIN32)
TEST(TextFileWriter, ReplacingKeepsThePermissionsAndLinksTheUserSet) {
  TempDir dir;
  WriteBytes(dir.File("kept.txt"), "old");
  fs::permissions(dir.File("kept.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
  EXPECT_EQ(Written(dir.File("kept.txt"), "new\n"), "new\r\n");
  EXPECT_EQ(fs::status(dir.File("kept.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Owner and group, where the program may give them (as root).
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.File("kept.txt").c_str(), 1234, 4321), 0);
    Written(dir.File("kept.txt"), "again\n");
    struct stat status {};
    ASSERT_EQ(::stat(dir.File("kept.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, 4321u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
  }

  // A link, relative and through a second link, stays a link; the file it
  // ends in gets the content.
  fs::create_directories(dir.File("real"));
  WriteBytes(dir.File("real/target.txt"), "old");
  fs::create_symlink("real/target.txt", dir.File("first.txt"));
  fs::create_symlink("first.txt", dir.File("out.txt"));
  EXPECT_EQ(Written(dir.File("out.txt"), "new\n"), "new\r\n");
  EXPECT_TRUE(fs::is_symlink(dir.File("out.txt")));
  EXPECT_TRUE(fs::is_symlink(dir.File("first.txt")));
  EXPECT_EQ(ReadBytes(dir.File("real/target.txt")), "new\r\n");
  // A link to nothing yet: the file is made where it points.
  fs::create_symlink("real/later.txt", dir.File("dangling.txt"));
  EXPECT_EQ(Written(dir.File("dangling.txt"), "x"), "x");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.File("real/later.txt"))));
  // Nothing left beside them.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"dangling.txt", "first.txt", "kept.txt", "out.txt", "real"}));
}
#endif

// A file the user set read-only is kept, with a FileError, as writing into
// it in place would be refused; also as another user.
TEST(TextFileWriter, KeepsAFileSetReadOnly) {
  TempDir dir;
  WriteBytes(dir.File("out.txt"), "good old file");
  fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::replace);  // anyone may add and rename files
  fs::permissions(dir.File("out.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);
  const auto attempt = [&]() -> std::string {
    try {
      Written(dir.File("out.txt"), "new\n");
      return "replaced";
    } catch (const common::FileError& error) {
      return error.Reason();
    }
  };
  // The mode decides, whoever runs the program: root, who may write into
  // any file, keeps it too.
  EXPECT_EQ(attempt(), test_support::PermissionDeniedReason());
#if !defined(_WIN32)
  if (::geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(dir.File("out.txt").c_str(), kNobody, kNobody), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
      ::_exit(!dropped ? 2 : attempt() == test_support::PermissionDeniedReason() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  }
#endif
  EXPECT_EQ(Snapshot(dir.Path().string()), (std::map<std::string, std::string>{{"out.txt", "good old file"}}));
  fs::permissions(dir.File("out.txt"), fs::perms::owner_write, fs::perm_options::add);  // so that it can be removed
}

#if !defined(_WIN32)
// A folder that may not be written names itself in the reason: the file is
// fine, the folder's rights are what refused. Root may write anywhere, so as
// root the attempt runs in a child process of another user.
TEST(TextFileWriter, AFolderThatMayNotBeWrittenIsNamed) {
  TempDir dir;
  fs::create_directories(dir.Path() / "locked");
  WriteBytes(dir.File("locked/old.txt"), "old");
  fs::permissions(dir.File("locked/old.txt"), fs::perms::all, fs::perm_options::replace);  // anyone may write it
  fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::replace);
  fs::permissions(dir.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  const std::string expected =
      test_support::PermissionDeniedReason() + " to add files to the folder " + dir.File("locked");
  const auto attempt = [&](const char* name) -> std::string {
    try {
      Written(dir.File(std::string("locked/") + name), "new\n");
      return "written";
    } catch (const common::FileError& error) {
      return error.Reason();
    }
  };
  const auto both = [&] { return attempt("new.txt") == expected && attempt("old.txt") == expected; };
  if (::geteuid() != 0) {
    EXPECT_EQ(attempt("new.txt"), expected);
    EXPECT_EQ(attempt("old.txt"), expected);
  } else {
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
      ::_exit(!dropped ? 2 : both() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  }
  fs::permissions(dir.Path() / "locked", fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(Snapshot(dir.Path().string()), (std::map<std::string, std::string>{{"locked/old.txt", "old"}}));
}
#endif

TEST(TextFileWriter, ReplacesATargetWithTheLongestNameAllowed) {
  TempDir dir;
  // 255 bytes is the longest name on the usual file systems; a temporary name
  // made from it would be longer.
  const std::string name = std::string(251, 'n') + ".txt";
  EXPECT_EQ(Written(dir.File(name), "first\n"), "first\r\n");
  EXPECT_EQ(Written(dir.File(name), "second\n"), "second\r\n");
  EXPECT_EQ(Snapshot(dir.Path().string()).size(), 1u);
}

common::StagedFile Staged(const std::string& path, const std::string& text) {
  common::TextFileWriter writer(path);
  writer.Write(text);
  return writer.Stage();
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(StagedFile, IsNamedOnlyWhenAskedInTheOrderAsked) {
  TempDir dir;
  WriteBytes(dir.File("old.txt"), "old");
  common::StagedFile first = Staged(dir.File("new.txt"), "first\n");
  common::StagedFile second = Staged(dir.File("new.txt"), "second\n");
  common::StagedFile other = Staged(dir.File("old.txt"), "other\n");
  // Written, yet no target has its file: a cut now leaves them as they were.
  EXPECT_FALSE(fs::exists(dir.File("new.txt")));
  EXPECT_EQ(ReadBytes(dir.File("old.txt")), "old");
  const std::vector<common::StagedFile*> group = {&first, &second, &other};
  common::StagedFile::FlushAll(group);

  const common::StagedFile::Named named_first = first.Name();
  EXPECT_FALSE(named_first.replaced.known);
  EXPECT_EQ(ReadBytes(dir.File("new.txt")), "first\r\n");
  const common::StagedFile::Named named_second = second.Name();
  EXPECT_EQ(ReadBytes(dir.File("new.txt")), "second\r\n");
  // What each name replaced is known by the file's identity, on every system.
  ASSERT_TRUE(named_first.written.known);
  EXPECT_EQ(named_second.replaced, named_first.written);
  EXPECT_NE(named_second.written, named_first.written);
  const common::StagedFile::Named named_other = other.Name();
  EXPECT_TRUE(named_other.replaced.known);
  EXPECT_EQ(ReadBytes(dir.File("old.txt")), "other\r\n");
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"new.txt", "old.txt"}));
}

// A few files are flushed one by one, so that a watch converting one report
// never waits for what other programs wrote to the disk; many are flushed
// with one flush of their file system where the system has one (Linux).
TEST(StagedFile, FlushesAFewFilesEachAndManyWithTheirFileSystem) {
  TempDir dir;
  for (const std::size_t count : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{40}}) {
    std::vector<common::StagedFile> files;
    for (std::size_t i = 0; i < count; ++i) {
      files.push_back(Staged(dir.File("f" + std::to_string(i) + ".txt"), std::to_string(count) + "\n"));
    }
    std::vector<common::StagedFile*> group;
    for (common::StagedFile& file : files) group.push_back(&file);
    const std::vector<std::string> whole_systems = common::StagedFile::FlushAll(group);
#if defined(__linux__)
    EXPECT_EQ(whole_systems.size(), count < 8 ? 0u : 1u) << count << " files";
#else
    EXPECT_TRUE(whole_systems.empty()) << count << " files";
#endif
    for (common::StagedFile& file : files) file.Name();
    EXPECT_EQ(ReadBytes(dir.File("f0.txt")), std::to_string(count) + "\r\n");
    EXPECT_EQ(ReadBytes(dir.File("f" + std::to_string(count - 1) + ".txt")), std::to_string(count) + "\r\n");
  }
}

TEST(StagedFile, LeavesNothingWhenNotNamedAndNothingChangedWhenRefused) {
  TempDir dir;
  { common::StagedFile dropped = Staged(dir.File("dropped.txt"), "x\n"); }
  EXPECT_TRUE(NamesIn(dir.Path()).empty());

  // A folder that took the name after the file was written is neither moved
  // nor emptied.
  {
    common::StagedFile late = Staged(dir.File("taken"), "x\n");
    fs::create_directories(dir.Path() / "taken");
    WriteBytes(dir.File("taken/keep.txt"), "kept");
    EXPECT_THROW(late.Name(), common::FileError);
  }
  EXPECT_EQ(Snapshot(dir.Path().string()), (std::map<std::string, std::string>{{"taken/keep.txt", "kept"}}));
  EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"taken"});

#if !defined(_WIN32)
  // Permissions and links stay as with any replacement.
  WriteBytes(dir.File("new.txt"), "old\r\n");
  fs::permissions(dir.File("new.txt"), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  fs::create_symlink("new.txt", dir.File("link.txt"));
  common::StagedFile through_link = Staged(dir.File("link.txt"), "third\n");
  through_link.Name();
  EXPECT_TRUE(fs::is_symlink(dir.File("link.txt")));
  EXPECT_EQ(ReadBytes(dir.File("new.txt")), "third\r\n");
  EXPECT_EQ(fs::status(dir.File("new.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST(TextFileWriter, NeverReplacesTheFileItIsToldToKeep) {
  TempDir dir;
  WriteBytes(dir.File("report.txt"), "the report");
  struct Case {
    const char* target;
    bool link;
  };
  std::vector<Case> cases = {{"report.txt", false}};
#if !defined(_WIN32)
  fs::create_symlink("report.txt", dir.File("link.txt"));
  cases.push_back({"link.txt", true});
#endif
  for (const Case& c : cases) {
    const auto before = Snapshot(dir.Path().string());
    common::TextFileWriter writer(dir.File(c.target));
    writer.NeverReplace(dir.File("report.txt"), "it is the report itself");
    writer.Write("data\n");
    try {
      writer.Commit();
      ADD_FAILURE() << c.target << " was replaced";
    } catch (const common::FileError& error) {
      EXPECT_EQ(error.Path(), dir.File(c.target));
      EXPECT_EQ(error.Reason(), "it is the report itself");
    }
    EXPECT_EQ(Snapshot(dir.Path().string()), before) << c.target;
    EXPECT_EQ(fs::is_symlink(dir.File(c.target)), c.link);
  }
  // Any other target is written as usual.
  common::TextFileWriter other(dir.File("data.txt"));
  other.NeverReplace(dir.File("report.txt"), "it is the report itself");
  other.Write("data\n");
  other.Commit();
  EXPECT_EQ(ReadBytes(dir.File("data.txt")), "data\r\n");
}

}  // namespace
