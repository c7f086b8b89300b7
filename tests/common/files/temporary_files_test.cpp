#include "common/files/temporary_files.h"

#include <gtest/gtest.h>

#include <cstdio>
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

std::set<std::string> NamesUnder(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).generic_string());
  }
  return names;
}

std::string Hex(unsigned long number) {
  char text[32];
  std::snprintf(text, sizeof text, "%lx", number);
  return text;
}

TEST(TemporaryFiles, TheStaleSweepTakesOnlyWhatProgramsNoLongerRunningLeft) {
  test_support::TempDir dir;
  // A process number beyond any the system gives.
  const std::string gone = "7ffffff0";
#if defined(_WIN32)
  const std::string self = Hex(GetCurrentProcessId());
  const std::string alive;  // another running process's number is not at hand
#else
  const std::string self = Hex(static_cast<unsigned long>(::getpid()));
  const std::string alive = Hex(static_cast<unsigned long>(::getppid()));
#endif
  std::vector<std::string> files = {".cc" + gone + "-0.tmp", ".ccx-0.tmp", "A.txt", ".cc" + gone + "-1.txt",
                                    ".cc" + self + "-0.tmp", ".cc" + self + "-1.tmp"};
  if (!alive.empty()) files.push_back(".cc" + alive + "-0.tmp");
  for (const std::string& name : files) {
    test_support::WriteBytes(dir.File(name), "x");
  }
  fs::create_directories(dir.Path() / (".cc" + gone));
  test_support::WriteBytes(dir.File(".cc" + gone + "/.cc" + gone + "-2.tmp"), "x");
  fs::create_directories(dir.Path() / ".ccnothex");
  // Of this process's own names, the one it holds stays; one it does not
  // hold was left by an earlier process of the same number.
  const common::temporary_files::Registration held(dir.File(".cc" + self + "-1.tmp"));
  common::temporary_files::RemoveStale(dir.Path().string());
  std::set<std::string> expected = {".ccx-0.tmp", "A.txt", ".cc" + gone + "-1.txt", ".ccnothex",
                                    ".cc" + self + "-1.tmp"};
  if (!alive.empty()) expected.insert(".cc" + alive + "-0.tmp");  // its program still runs
  EXPECT_EQ(NamesUnder(dir.Path()), expected);
}

}  // namespace
