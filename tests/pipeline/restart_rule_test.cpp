// What a rerun with --changed and a watch at start take as converted: a data
// file newer than its report, and whole. An empty file or one cut short (a
// power cut, an earlier version) is converted again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "batch/data_command.h"
#include "batch/watch_command.h"
#include "pipeline/conversion_pipeline.h"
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

// Reports that share a data file name: --changed into an empty folder
// converts every one of them as a plain run does, in the same order and with
// the same lines, however many were named before the later ones are judged.
TEST(RestartRule, ADataFileWrittenInTheRunMakesNoOtherReportUpToDate) {
  TempDir dir;
  // More than the conversions in flight at once, so that the first data
  // files have their names before the last reports are judged.
  const int reports = static_cast<int>(4 * batch::kGroupFiles + batch::kMaxQueuedAhead) + 100;
  for (int i = 0; i < reports; ++i) {
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "S%05d", i);
    const std::string sample = i % 2 == 0 ? "BATCH" : "B" + std::to_string(i % 7);
    const std::string report = std::string("seq/") + sequence + "/" + sample + ".D/epatemp.txt";
    batch_test::Put(dir, report, report_builder::TypicalReport(2 + i % 5));
    fs::last_write_time(dir.File(report), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  std::ostringstream out;
  std::ostringstream plain;
  std::ostringstream changed;
  EXPECT_EQ(batch::RunDataCommand({"--dest", dir.File("plain"), dir.File("seq")}, out, plain, false), 1);
  EXPECT_EQ(batch::RunDataCommand({"--changed", "--dest", dir.File("changed"), dir.File("seq")}, out, changed, false),
            1);
  EXPECT_EQ(batch_test::Replaced(changed.str(), dir.File("changed"), "OUT"),
            batch_test::Replaced(plain.str(), dir.File("plain"), "OUT"));
  EXPECT_EQ(test_support::Snapshot(dir.File("changed")), test_support::Snapshot(dir.File("plain")));
  // And again over what it wrote: everything is up to date.
  std::ostringstream again;
  EXPECT_EQ(batch::RunDataCommand({"--changed", "--dest", dir.File("changed"), dir.File("seq")}, out, again, false), 0);
  EXPECT_EQ(again.str(), "");
}

// A report dated a day ahead is newer than any data file written before then:
// each restart converts it again, and says why, once.
TEST(RestartRule, SaysOnceThatAReportDatedInTheFutureIsConvertedAgainAtEachStart) {
  TempDir dir;
  const std::string report = dir.File("seq/F.D/epatemp.txt");
  batch_test::Put(dir, "seq/F.D/epatemp.txt", report_builder::TypicalReport(2));
  batch_test::Put(dir, "seq/G.D/epatemp.txt", report_builder::TypicalReport(3));
  fs::last_write_time(dir.File("seq/G.D/epatemp.txt"), fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::last_write_time(report, fs::file_time_type::clock::now() + std::chrono::hours(25) + std::chrono::seconds(30));
  const std::string line = "Message: File: " + report + " is dated 1 day 1 h in the future: until then every "
                           "restart and every --changed converts it again\n";
  const std::string out = dir.File("out");
  for (const std::string command : {"data", "watch", "data", "watch"}) {
    std::ostringstream ignored;
    std::ostringstream err;
    const int status = command == "data"
                           ? batch::RunDataCommand({"--changed", "--dest", out, dir.File("seq")}, ignored, err, false)
                           : batch::RunWatchCommand({"--once", "--settle", "0", "--dest", out, dir.File("seq")},
                                                    ignored, err, false);
    EXPECT_EQ(status, 1) << command;
    EXPECT_EQ(err.str(), line) << command;
  }
  // A plain run converts everything anyway and says nothing of it.
  std::ostringstream ignored;
  std::ostringstream err;
  EXPECT_EQ(batch::RunDataCommand({"--dest", out, dir.File("seq")}, ignored, err, false), 0);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
