// The pipeline when its destination folder itself goes away during a run.
#include "pipeline/conversion_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "batch/data_command.h"
#include "common/files/line_reader.h"
#include "common/json_text.h"
#include "common/sha256.h"
#include "data_conv/output_name.h"
#include "pipeline/conversion_log.h"
#include "watch/report_watcher.h"
#include "tests/support/report_files.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/file_error_line.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using batch_test::kSep;
using test_support::TempDir;

struct Pipeline {
  explicit Pipeline(const TempDir& dir, unsigned jobs, batch::PipelineOptions options = {},
                    std::function<bool()> stop_requested = {})
      : out(dir.File("out")), pipeline(out + kSep, jobs, err, progress, options, std::move(stop_requested)) {
    fs::create_directories(out);
  }
  std::string Lines() { return std::exchange(err, std::ostringstream()).str(); }

  std::string out;
  std::ostringstream err;
  batch::Progress progress{err, false};
  batch::ConversionPipeline pipeline;
};

// The data file that `data` writes for the report at `path`.
std::string DataFileOf(const TempDir& dir, const std::string& path) {
  std::ostringstream ignored;
  batch::RunDataCommand({"--dest", dir.File("by-data"), path}, ignored, ignored, false);
  return test_support::ReadBytes(dir.File("by-data") + kSep + data_conv::DataFileStem(path) + ".txt");
}

TEST(ConversionPipeline, ADestinationThatGoesAwayIsToldOnceAndEndsTheRun) {
  for (const unsigned jobs : {1u, 4u}) {
    TempDir dir;
    for (int i = 0; i < 40; ++i) {
      batch_test::Put(dir, "S" + std::to_string(i) + ".D/epatemp.txt", report_builder::TypicalReport(2));
    }
    Pipeline run(dir, jobs);
    run.pipeline.AddReport(dir.File("S0.D/epatemp.txt"));
    EXPECT_EQ(run.pipeline.Finish().data_files_written, 1);
    fs::remove_all(run.out);
    for (int i = 1; i < 40; ++i) run.pipeline.AddReport(dir.File("S" + std::to_string(i) + ".D/epatemp.txt"));
    const batch::ConversionTotals totals = run.pipeline.Finish();
    EXPECT_TRUE(run.pipeline.DestinationGone());
    EXPECT_EQ(run.Lines(), test_support::FileErrorLine(run.out, test_support::NoSuchFileReason()))
        << jobs;
    EXPECT_EQ(totals.messages, 1) << jobs;
    EXPECT_EQ(totals.data_files_written, 1) << jobs;
    // The reports not begun were passed over.
    EXPECT_LT(totals.reports, 40) << jobs;
    EXPECT_FALSE(fs::exists(run.out));
  }
}

// A stop: the data files that await their names are dropped, none with a
// line or a trace, and no report is begun after it; what was named before
// is told.
TEST(ConversionPipeline, AStopDropsWhatAwaitsItsNameAndBeginsNothingMore) {
  for (const unsigned jobs : {1u, 4u}) {
    TempDir dir;
    for (int i = 0; i < 30; ++i) {
      batch_test::Put(dir, "S" + std::to_string(i) + ".D/epatemp.txt", report_builder::TypicalReport(2));
    }
    std::atomic<bool> stop{false};
    Pipeline run(dir, jobs, {}, [&] { return stop.load(); });
    run.pipeline.AddReport(dir.File("S0.D/epatemp.txt"));
    EXPECT_EQ(run.pipeline.Finish().data_files_written, 1);
    // Written into a group that waits for more (a second at most) when the
    // stop comes.
    for (int i = 1; i < 20; ++i) run.pipeline.AddReport(dir.File("S" + std::to_string(i) + ".D/epatemp.txt"));
    stop = true;
    for (int i = 20; i < 30; ++i) run.pipeline.AddReport(dir.File("S" + std::to_string(i) + ".D/epatemp.txt"));
    const batch::ConversionTotals totals = run.pipeline.Finish();
    EXPECT_EQ(totals.reports, 1) << jobs;
    EXPECT_EQ(totals.data_files_written, 1) << jobs;
    EXPECT_EQ(run.Lines(), "") << jobs;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(run.out)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"S0.txt"}) << jobs;
  }
}

// The destination moved away while a group of data files gets its names:
// before the first, amid them, or after the last, before the names are made
// durable. Whatever was in flight, the run says so in one line, in the log
// too, and no line holds a notice twice or no notice for a failure.
TEST(ConversionPipeline, ADestinationMovedAwayWhileAGroupIsNamedIsOneLine) {
  constexpr int kReports = 12;
  for (const bool watch : {false, true}) {
    for (const unsigned jobs : {1u, 4u}) {
      for (const int gone_after : {0, 1, kReports / 2, kReports}) {
        const std::string label = std::string(watch ? "watch" : "data") + ", " + std::to_string(jobs) +
                                  " jobs, gone after " + std::to_string(gone_after) + " names";
        TempDir dir;
        for (int i = 0; i < kReports; ++i) {
          batch_test::Put(dir, "S" + std::to_string(i) + ".D/epatemp.txt", report_builder::TypicalReport(2));
        }
        Pipeline run(dir, jobs, watch ? batch::ReportWatcher::kPipelineOptions : batch::PipelineOptions{});
        std::optional<batch::ConversionLog> log;
        batch::OpenLog(log, dir.File("log.jsonl"), run.pipeline);
        // Windows moves no folder that holds files open (those awaiting their
        // names): there the cases it refuses tell nothing.
        bool moved = false;
        const auto move_away = [&] {
          std::error_code error;
          fs::rename(run.out, run.out + ".moved", error);
          moved = !error;
        };
        if (gone_after == 0) move_away();
        int names = 0;
        run.pipeline.AfterEachNameForTest([&] {
          if (++names == gone_after) move_away();
        });
        for (int i = 0; i < kReports; ++i) run.pipeline.AddReport(dir.File("S" + std::to_string(i) + ".D/epatemp.txt"));
        const batch::ConversionTotals totals = run.pipeline.Finish();
        if (!moved) {
#if !defined(_WIN32)
          ADD_FAILURE() << label << ": the destination was not moved";
#endif
          continue;
        }
#if defined(_WIN32)
        // Windows makes each name durable as it gives it: once all are
        // given, the folder takes them along.
        if (gone_after == kReports) {
          EXPECT_EQ(run.Lines(), "") << label;
          EXPECT_EQ(totals.data_files_written, kReports) << label;
          continue;
        }
#endif
        const std::string gone_line = test_support::FileErrorLine(run.out, test_support::NoSuchFileReason());
        EXPECT_EQ(run.Lines(), gone_line) << label;
        EXPECT_EQ(totals.messages, 1) << label;
        std::string gone_notice;
        common::AppendJsonString(gone_notice, gone_line.substr(0, gone_line.size() - 1));
        const std::string logged = test_support::ReadBytes(dir.File("log.jsonl"));
        std::size_t told = 0;
        for (std::size_t at = logged.find(gone_notice); at != std::string::npos; at = logged.find(gone_notice, at + 1)) {
          ++told;
        }
        EXPECT_EQ(told, 1u) << label << "\n" << logged;
        for (const std::string& line : test_support::LinesOf(logged)) {
          if (line.find("\"outcome\":\"written\"") == std::string::npos) {
            EXPECT_EQ(line.find("\"notices\":[]"), std::string::npos) << label << "\n" << line;
          }
        }
      }
    }
  }
}

// A log opened again (after a rotation, say) that now leads into a report
// or a data file is a notice, once, and gets no line until it leads
// elsewhere again.
TEST(ConversionPipeline, ALogThatComesToLeadIntoAReportOrADataFileIsNotWritten) {
#if defined(_WIN32)
  GTEST_SKIP() << "links need rights of their own here";
#else
  for (const char* into : {"S.D/epatemp.txt", "out/T.txt"}) {
    TempDir dir;
    batch_test::Put(dir, "S.D/epatemp.txt", report_builder::TypicalReport(2));
    Pipeline run(dir, 1, batch::ReportWatcher::kPipelineOptions);
    std::optional<batch::ConversionLog> log;
    const std::string path = dir.File("log.jsonl");
    batch::OpenLog(log, path, run.pipeline);
    const std::string report = dir.File("S.D/epatemp.txt");
    run.pipeline.AddReport(report);
    run.pipeline.Finish();
    EXPECT_EQ(run.Lines(), "") << into;
    fs::rename(path, path + ".1");
    test_support::WriteBytes(dir.File("out/T.txt"), "a data file\r\n");
    fs::create_symlink(dir.File(into), path);
    const auto before = test_support::Snapshot(dir.Path().string());
    for (int i = 0; i < 2; ++i) {
      run.pipeline.AddReport(report);
      run.pipeline.Finish();
    }
    EXPECT_EQ(run.Lines(), "Message: Log: " + path + " cannot be written: it leads to " + dir.File(into) + ", " +
                               (into[0] == 'S' ? "a report (epatemp.txt)"
                                               : "a data file's name in the destination " + run.out + kSep) +
                               "; conversions go on without it\n")
        << into;
    EXPECT_EQ(test_support::Snapshot(dir.Path().string()), before) << into;
    // A log of its own again.
    fs::remove(path);
    run.pipeline.AddReport(report);
    run.pipeline.Finish();
    EXPECT_EQ(run.Lines(), "") << into;
    EXPECT_EQ(test_support::LinesOf(test_support::ReadBytes(path)).size(), 1u) << into;
  }
#endif
}

// While a report is read it grows, at the first reading or at each: data
// reads it once more, and converts the bytes of that reading, or says that
// it is still changing and writes nothing; watch hands it back to settle,
// with no line. The log's hashes are of the bytes converted (POSIX: on
// Windows a report read cannot be written meanwhile).
TEST(ConversionPipeline, AReportThatChangesWhileItIsReadIsNotConvertedFromMixedBytes) {
#if defined(_WIN32)
  GTEST_SKIP() << "a report read is not written meanwhile here";
#endif
  struct Case {
    bool watch;
    int growths;  // readings after whose first read the report grows by a line
    bool written;
  };
  for (const Case c : {Case{false, 1, true}, Case{false, 100, false}, Case{true, 1, false}}) {
    const std::string label = std::string(c.watch ? "watch" : "data") + ", grown " + std::to_string(c.growths);
    TempDir dir;
    batch_test::Put(dir, "S.D/epatemp.txt", report_builder::TypicalReport(3));
    const std::string report = dir.File("S.D/epatemp.txt");
    Pipeline run(dir, 1, c.watch ? batch::ReportWatcher::kPipelineOptions : batch::PipelineOptions{});
    std::optional<batch::ConversionLog> log;
    batch::OpenLog(log, dir.File("log.jsonl"), run.pipeline);
    bool told_changing = false;
    run.pipeline.OnResult([&](batch::ReportResult& result) { told_changing = result.changing; });
    int grown = 0;
    common::LineReader::AfterFirstReadForTest([&](const std::string& path) {
      if (path == report && grown < c.growths) {
        std::ofstream(path, std::ios::binary | std::ios::app) << "line " << ++grown << "\r\n";
      }
    });
    run.pipeline.AddReport(report);
    const batch::ConversionTotals totals = run.pipeline.Finish();
    common::LineReader::AfterFirstReadForTest({});
    const std::string bytes = test_support::ReadBytes(report);
    const std::string logged = test_support::ReadBytes(dir.File("log.jsonl"));
    EXPECT_EQ(told_changing, !c.written) << label;
    EXPECT_EQ(totals.data_files_written, c.written ? 1 : 0) << label;
    if (c.written) {
      EXPECT_EQ(run.Lines(), "") << label;
      EXPECT_EQ(test_support::ReadBytes(run.out + kSep + "S.txt"), DataFileOf(dir, report)) << label;
      EXPECT_NE(logged.find("\"size\":" + std::to_string(bytes.size()) + ","), std::string::npos) << logged;
      EXPECT_NE(logged.find("\"sha256\":\"" + common::Sha256Hex(bytes) + "\"},\"data_file\""), std::string::npos)
          << logged;
      continue;
    }
    EXPECT_FALSE(fs::exists(run.out + kSep + "S.txt")) << label;
    if (c.watch) {
      EXPECT_EQ(run.Lines(), "") << label;
      EXPECT_EQ(logged, "") << label;
      continue;
    }
    const std::string line = "Message: File: " + report +
                             " changed while it was read, and again when read once more; it was not converted\n";
    EXPECT_EQ(run.Lines(), line) << label;
    std::string notice;
    common::AppendJsonString(notice, line.substr(0, line.size() - 1));
    EXPECT_NE(logged.find("\"size\":null,\"mtime\":null,\"sha256\":null},\"data_file\":null,\"outcome\":\"failed\","
                          "\"notices\":[" + notice + "],\"prev\":"),
              std::string::npos)
        << logged;
  }
}

TEST(ConversionPipeline, AWatchWaitsForAGoneDestinationAndGoesOnWhenItIsBack) {
  TempDir dir;
  for (const char* name : {"A", "B", "C"}) {
    batch_test::Put(dir, std::string(name) + ".D/epatemp.txt", report_builder::TypicalReport(2));
  }
  Pipeline run(dir, 1, batch::ReportWatcher::kPipelineOptions);
  fs::remove_all(run.out);
  run.pipeline.AddReport(dir.File("A.D/epatemp.txt"));
  run.pipeline.AddReport(dir.File("B.D/epatemp.txt"));
  run.pipeline.Finish();
  EXPECT_EQ(run.Lines(), test_support::FileErrorLine(run.out, test_support::NoSuchFileReason()));
  run.pipeline.AddReport(dir.File("A.D/epatemp.txt"));
  run.pipeline.Finish();
  EXPECT_EQ(run.Lines(), "");  // still gone: said once
  fs::create_directories(run.out);
  run.pipeline.AddReport(dir.File("C.D/epatemp.txt"));
  EXPECT_EQ(run.pipeline.Finish().data_files_written, 1);
  EXPECT_FALSE(run.pipeline.DestinationGone());
  EXPECT_EQ(run.Lines(), "");
  EXPECT_TRUE(fs::exists(run.out + kSep + "C.txt"));
}

// A data file of this run is recognised by its identity only while it has
// the name this run gave it: another program's file that has the identity
// now (renamed, or an inode freed and given again) is replaced without a
// line. Reports that are gone give up the data files they wrote.
TEST(ConversionPipeline, SaysADataFileIsReplacedOnlyWhileItIsTheOneThisRunWrote) {
  TempDir dir;
  for (const char* report : {"a/S1.D/epatemp.txt", "a/S2.D/epatemp.txt", "b/S2.D/epatemp.txt", "c/S2.D/epatemp.txt"}) {
    batch_test::Put(dir, report, report_builder::TypicalReport(2));
  }
  Pipeline run(dir, 2);
  run.pipeline.AddReport(dir.File("a/S1.D/epatemp.txt"));
  run.pipeline.Finish();
  fs::rename(run.out + kSep + "S1.txt", run.out + kSep + "S2.txt");
  run.pipeline.AddReport(dir.File("a/S2.D/epatemp.txt"));
  run.pipeline.Finish();
  EXPECT_EQ(run.Lines(), "");
  run.pipeline.AddReport(dir.File("b/S2.D/epatemp.txt"));
  run.pipeline.Finish();
  EXPECT_EQ(run.Lines(), "Message: File: " + dir.File("b/S2.D/epatemp.txt") + " replaces the data file " + run.out +
                             kSep + "S2.txt written from " + dir.File("a/S2.D/epatemp.txt") + "\n");
  run.pipeline.ForgetReports({dir.File("b/S2.D/epatemp.txt")});
  run.pipeline.AddReport(dir.File("c/S2.D/epatemp.txt"));
  run.pipeline.Finish();
  EXPECT_EQ(run.Lines(), "");
}

}  // namespace
