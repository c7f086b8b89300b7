// The pipeline when its destination folder itself goes away during a run.
#include "pipeline/conversion_pipeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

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
  explicit Pipeline(const TempDir& dir, unsigned jobs, batch::PipelineOptions options = {})
      : out(dir.File("out")), pipeline(out + kSep, jobs, err, progress, options) {
    fs::create_directories(out);
  }
  std::string Lines() { return std::exchange(err, std::ostringstream()).str(); }

  std::string out;
  std::ostringstream err;
  batch::Progress progress{err, false};
  batch::ConversionPipeline pipeline;
};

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

}  // namespace
