/*
 * Checks the sweep that removes temporary files and folders whose names carry the number of a
 * process that has ended. The test fills a folder with names that should go and names that should
 * stay, sweeps once, and compares everything left.
 */
#include "common/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Folders are listed as well as files, with forward slashes on each platform, so a leftover empty
// folder would show.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).generic_string());
  }
  return names;
}

TEST(TemporaryFiles, TheStaleSweepTakesOnlyWhatProgramsNoLongerRunningLeft) {
  test_support::TempDir dir;
  // A process number beyond any the system gives.
  const std::string gone = "7ffffff0";
  const std::string alive = [] {
    char name[32];
#if defined(_WIN32)
    // This process: another one's number is not at hand.
    std::snprintf(name, sizeof name, "%lx", static_cast<unsigned long>(GetCurrentProcessId()));
#else
    // The parent process is another program than this one and is still running. The number is in
    // hex without a prefix, as in the names below.
    std::snprintf(name, sizeof name, "%lx", static_cast<unsigned long>(::getppid()));
#endif
    return std::string(name);
  }();
  // Only the first should go. The others belong to a running process, have no hex number, lack the
  // prefix, or end in .txt.
  const std::vector<std::string> files = {".cc" + gone + "-0.tmp", ".cc" + alive + "-0.tmp", ".ccx-0.tmp", "A.txt",
                                         ".cc" + gone + "-1.txt"};
  for (const std::string& name : files) {
    test_support::WriteBytes(dir.File(name), "x");
  }
  // A folder of the ended process goes together with the file in it, so neither is expected below.
  fs::create_directories(dir.Path() / (".cc" + gone));
  test_support::WriteBytes(dir.File(".cc" + gone + "/.cc" + gone + "-2.tmp"), "x");
  fs::create_directories(dir.Path() / ".ccnothex");
  common::temporary_files::RemoveStale(dir.Path().string());
  std::set<std::string> expected = {".ccx-0.tmp", "A.txt", ".cc" + gone + "-1.txt", ".ccnothex"};
  expected.insert(".cc" + alive + "-0.tmp");  // its program still runs
  EXPECT_EQ(Names(dir.Path()), expected);
}

}  // namespace
