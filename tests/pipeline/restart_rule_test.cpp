// What a rerun with --changed and a watch at start take as converted: a data
// file newer than its report, and whole. An empty file or one cut short (a
// power cut, an earlier version) is converted again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "batch/data_command.h"
#include "batch/watch_command.h"
#include "tests/support/report_files.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

int Rerun(const std::string& command, const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  return command == "data" ? batch::RunDataCommand(args, out, err, false)
                           : batch::RunWatchCommand(args, out, err, false);
}

TEST(RestartRule, ConvertsAgainEveryDataFileThatIsNotWhole) {
  for (const std::string command : {"data", "watch"}) {
    TempDir dir;
    const std::string out = dir.File("out");
    // Reports of an hour ago, and data files of now: all newer than their reports.
    const char* const names[] = {"Empty", "Short", "NoLineEnd", "Whole"};
    for (const char* name : names) {
      batch_test::Put(dir, std::string("seq/") + name + ".D/epatemp.txt", report_builder::TypicalReport(2));
      fs::last_write_time(dir.File(std::string("seq/") + name + ".D/epatemp.txt"),
                          fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    std::ostringstream ignored;
    ASSERT_EQ(batch::RunDataCommand({"--dest", dir.File("expected"), dir.File("seq")}, ignored, ignored, false), 0);
    const std::string converted = ReadBytes(dir.File("expected/Whole.txt"));
    fs::create_directories(out);
    WriteBytes(out + "/Empty.txt", "");
    WriteBytes(out + "/Short.txt", converted.substr(0, 40));
    WriteBytes(out + "/NoLineEnd.txt", converted.substr(0, converted.size() - 1));
    // A whole file stays as it is, even one that differs from a conversion.
    const std::string kept = "DATA FILE - Version 4.0\r\nkept\r\n";
    WriteBytes(out + "/Whole.txt", kept);

    const int status = command == "data"
                           ? Rerun(command, {"--changed", "--dest", out, dir.File("seq")})
                           : Rerun(command, {"--once", "--settle", "0", "--dest", out, dir.File("seq")});
    EXPECT_EQ(status, 0) << command;
    for (const char* name : {"Empty", "Short", "NoLineEnd"}) {
      EXPECT_EQ(ReadBytes(out + "/" + name + ".txt"), converted) << command << " " << name;
    }
    EXPECT_EQ(ReadBytes(out + "/Whole.txt"), kept) << command;
  }
}

}  // namespace
