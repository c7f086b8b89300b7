// The watcher on real folders with a clock the tests move: when a report
// counts as settled, what a restart passes over, folders that go away.
#include "batch/report_watcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "batch/data_command.h"
#include "batch/progress.h"
#include "tests/batch/report_files.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using batch_test::kSep;
using batch_test::Put;
using test_support::TempDir;

class TestClock : public batch::WatchClock {
 public:
  std::chrono::milliseconds Now() override { return now; }
  void Wait(std::chrono::milliseconds duration, const std::function<bool()>&) override { now += duration; }
  std::chrono::milliseconds now{0};
};

// Moves a file's modification time by `shift` from now; file systems that
// keep whole seconds (Windows) tell such times apart.
void Age(const std::string& path, std::chrono::seconds shift) {
  fs::last_write_time(path, fs::file_time_type::clock::now() + shift);
}

// A watcher over `folders` of `dir`, converting into dir/out.
struct Watch {
  Watch(const TempDir& dir, const std::vector<std::string>& folders, std::chrono::milliseconds settle,
        unsigned jobs = 1)
      : out(dir.File("out")),
        pipeline(out + kSep, jobs, err, progress, batch::ReportWatcher::kPipelineOptions),
        watcher(
            [&] {
              batch::WatchSettings settings;
              for (const std::string& folder : folders) settings.folders.push_back(dir.File(folder));
              settings.destination = out + kSep;
              settings.settle = settle;
              settings.interval = std::chrono::milliseconds(0);  // each look a full one
              return settings;
            }(),
            pipeline, clock, [] { return false; }) {
    fs::create_directories(out);
  }

  batch::LookCounts LookAt(std::chrono::milliseconds when) {
    clock.now = when;
    return watcher.Look();
  }

  std::string Lines() { return std::exchange(err, std::ostringstream()).str(); }

  std::string out;
  std::ostringstream err;
  batch::Progress progress{err, false};
  TestClock clock;
  batch::ConversionPipeline pipeline;
  batch::ReportWatcher watcher;
};

// The data file that `data` writes for the report at `path`.
std::string DataFileOf(const TempDir& dir, const std::string& path) {
  const std::string out = dir.File("by-data");
  fs::remove_all(out);
  std::ostringstream ignored;
  batch::RunDataCommand({"--dest", out, path}, ignored, ignored, false);
  const auto files = test_support::Snapshot(out);
  return files.empty() ? std::string() : files.begin()->second;
}

TEST(ReportWatcher, ConvertsAReportWrittenInPiecesOnceItSettlesAndAgainAfterEachChange) {
  TempDir dir;
  const std::string report = dir.File("seq/S1.D/epatemp.txt");
  const std::string data_file = dir.File("out/S1.txt");
  const std::string first = report_builder::TypicalReport(6);
  const std::string second = report_builder::TypicalReport(9);
  Watch watch(dir, {"seq"}, 5s);

  Put(dir, "seq/S1.D/epatemp.txt", first.substr(0, first.size() / 2));
  EXPECT_EQ(watch.LookAt(0s).converted, 0);
  test_support::WriteBytes(report, first);
  EXPECT_EQ(watch.LookAt(1s).converted, 0);
  // Unchanged for the settle time from the last change, not from the first sight.
  EXPECT_EQ(watch.LookAt(5999ms).converted, 0);
  EXPECT_FALSE(fs::exists(data_file));
  EXPECT_EQ(watch.LookAt(6s).converted, 1);
  EXPECT_EQ(test_support::ReadBytes(data_file), DataFileOf(dir, report));

  // Unchanged: neither converted nor read again, however long it stays.
  for (const auto when : {7s, 8s, 600s}) {
    const batch::LookCounts counts = watch.LookAt(when);
    EXPECT_EQ(counts.converted, 0);
    EXPECT_EQ(counts.reads, 0);
    EXPECT_EQ(counts.statuses, 1);
  }

  // Reprocessed: converted again once the new version has settled.
  test_support::WriteBytes(report, second);
  EXPECT_EQ(watch.LookAt(601s).converted, 0);
  EXPECT_EQ(watch.LookAt(606s).converted, 1);
  EXPECT_EQ(test_support::ReadBytes(data_file), DataFileOf(dir, report));

  // Written again with the same bytes: looked at, never converted twice.
  Age(data_file, -3600s);
  const auto data_file_time = fs::last_write_time(data_file);
  test_support::WriteBytes(report, second);
  Age(report, 10s);
  EXPECT_EQ(watch.LookAt(607s).converted, 0);
  const batch::LookCounts counts = watch.LookAt(612s);
  EXPECT_EQ(counts.reads, 1);
  EXPECT_EQ(counts.converted, 0);
  EXPECT_EQ(fs::last_write_time(data_file), data_file_time);
  EXPECT_EQ(watch.Lines(), "");
}

TEST(ReportWatcher, AtStartAndWithDataChangedOnlyNewAndChangedReportsAreConverted) {
  TempDir dir;
  for (const char* name : {"A", "B", "C"}) {
    const std::string relative = std::string("seq/") + name + ".D/epatemp.txt";
    Put(dir, relative, report_builder::TypicalReport(3));
    Age(dir.File(relative), -3600s);
  }
  std::ostringstream ignored;
  ASSERT_EQ(batch::RunDataCommand({"--dest", dir.File("out"), dir.File("seq")}, ignored, ignored, false), 0);
  // Since that run: B is reprocessed, C's data file is gone, D is new.
  Put(dir, "seq/B.D/epatemp.txt", report_builder::TypicalReport(4));
  fs::remove(dir.File("out/C.txt"));
  Put(dir, "seq/D.D/epatemp.txt", report_builder::TypicalReport(5));
  Age(dir.File("out/A.txt"), -60s);
  const auto a_time = fs::last_write_time(dir.File("out/A.txt"));

  {
    Watch watch(dir, {"seq"}, 5s);
    const batch::LookCounts start = watch.LookAt(0s);
    EXPECT_EQ(start.converted, 0);
    EXPECT_EQ(start.waiting, 3);
    EXPECT_EQ(watch.LookAt(5s).converted, 3);
    EXPECT_EQ(watch.LookAt(10s).converted, 0);
    EXPECT_EQ(watch.Lines(), "");
  }
  EXPECT_EQ(fs::last_write_time(dir.File("out/A.txt")), a_time);
  const auto watched = test_support::Snapshot(dir.File("out"));
  for (const char* name : {"B", "C", "D"}) {
    EXPECT_EQ(watched.at(std::string(name) + ".txt"), DataFileOf(dir, dir.File(std::string("seq/") + name + ".D/epatemp.txt")))
        << name;
  }

  // data --changed passes over the same reports: only B, changed again, is converted.
  for (const char* name : {"A", "B", "C", "D"}) {
    Age(dir.File(std::string("seq/") + name + ".D/epatemp.txt"), std::string(name) == "B" ? 60s : -3600s);
    Age(dir.File(std::string("out/") + name + ".txt"), -30s);
  }
  const auto times = [&] {
    std::map<std::string, fs::file_time_type> result;
    for (const char* name : {"A", "B", "C", "D"}) result[name] = fs::last_write_time(dir.File(std::string("out/") + name + ".txt"));
    return result;
  };
  const auto old_times = times();
  const auto before = test_support::Snapshot(dir.File("seq"));
  std::ostringstream err;
  EXPECT_EQ(batch::RunDataCommand({"--changed", "--dest", dir.File("out"), dir.File("seq")}, ignored, err, false), 0);
  EXPECT_EQ(err.str(), "");
  const auto new_times = times();
  for (const char* name : {"A", "B", "C", "D"}) {
    EXPECT_EQ(new_times.at(name) != old_times.at(name), std::string(name) == "B") << name;
  }
  // The reports themselves are never touched.
  EXPECT_EQ(test_support::Snapshot(dir.File("seq")), before);
}

TEST(ReportWatcher, AFolderThatGoesAwayGivesOneLineAndIsWatchedUntilItIsBack) {
  TempDir dir;
  Put(dir, "share/seq/S1.D/epatemp.txt", report_builder::TypicalReport(3));
  Put(dir, "share/seq/S2.D/epatemp.txt", report_builder::TypicalReport(4));
  for (const char* report : {"share/seq/S1.D/epatemp.txt", "share/seq/S2.D/epatemp.txt"}) Age(dir.File(report), -3600s);
  Watch watch(dir, {"share"}, 0s);
  watch.LookAt(0s);
  EXPECT_EQ(watch.LookAt(1s).converted, 2);
  EXPECT_EQ(watch.watcher.Watched(), 2u);

  // Unmounted: one line, then silence; its reports are forgotten.
  fs::rename(dir.File("share"), dir.File("away"));
  for (const auto when : {2s, 3s, 4s}) EXPECT_EQ(watch.LookAt(when).reports, 0);
  const std::string share = dir.File("share");
  const std::string lines = watch.Lines();
  EXPECT_EQ(lines.rfind("FileError: Can't perform one of the following file operations: Open, Seek, Read, Close: " +
                            share + ": ",
                        0),
            0u)
      << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
  EXPECT_EQ(watch.watcher.UnreadableFolders(), 1u);
  EXPECT_EQ(watch.watcher.Watched(), 0u);

  // Back, with S2 reprocessed meanwhile: only S2 is converted again.
  test_support::WriteBytes(dir.File("away/seq/S2.D/epatemp.txt"), report_builder::TypicalReport(7));
  Age(dir.File("away/seq/S2.D/epatemp.txt"), 10s);
  fs::rename(dir.File("away"), share);
  EXPECT_EQ(watch.LookAt(5s).converted, 0);
  EXPECT_EQ(watch.LookAt(6s).converted, 1);
  EXPECT_EQ(watch.watcher.UnreadableFolders(), 0u);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/S2.txt")), DataFileOf(dir, dir.File("share/seq/S2.D/epatemp.txt")));

  // A report that vanishes is forgotten; gone again, the share gives a new line.
  fs::remove_all(dir.File("share/seq/S1.D"));
  watch.LookAt(7s);
  EXPECT_EQ(watch.watcher.Watched(), 1u);
  EXPECT_EQ(watch.Lines(), "");
  fs::rename(share, dir.File("away"));
  watch.LookAt(8s);
  EXPECT_NE(watch.Lines(), "");
}

TEST(ReportWatcher, SaysWhenADataFileWrittenFromAnotherReportIsReplaced) {
  TempDir dir;
  Watch watch(dir, {"tree"}, 0s);
  // As the folder walk names them, with the system's separators.
  const std::string a = (dir.Path() / fs::path("tree/a/S1.D/epatemp.txt").make_preferred()).string();
  const std::string b = (dir.Path() / fs::path("tree/b/S1.D/epatemp.txt").make_preferred()).string();
  const std::string line_a = "Message: File: " + a + " replaces the data file " + watch.out + kSep + "S1.txt written from " + b + "\n";
  const std::string line_b = "Message: File: " + b + " replaces the data file " + watch.out + kSep + "S1.txt written from " + a + "\n";
  auto look = [&, when = 0s]() mutable {
    when += 1s;
    return watch.LookAt(when).converted;
  };

  Put(dir, "tree/b/S1.D/epatemp.txt", report_builder::TypicalReport(3));
  look();
  EXPECT_EQ(look(), 1);
  // A report of the same data file that comes first in path order: it waits a
  // look for the path of the report that wrote the file.
  Put(dir, "tree/a/S1.D/epatemp.txt", report_builder::TypicalReport(4));
  long long converted = 0;
  for (int i = 0; i < 4; ++i) converted += look();
  EXPECT_EQ(converted, 1);
  EXPECT_EQ(watch.Lines(), line_a);

  // Each replacing the other says so; replacing its own data file does not.
  test_support::WriteBytes(b, report_builder::TypicalReport(5));
  look();
  EXPECT_EQ(look(), 1);
  EXPECT_EQ(watch.Lines(), line_b);
  test_support::WriteBytes(b, report_builder::TypicalReport(6));
  look();
  EXPECT_EQ(look(), 1);
  EXPECT_EQ(watch.Lines(), "");
  test_support::WriteBytes(a, report_builder::TypicalReport(7));
  test_support::WriteBytes(b, report_builder::TypicalReport(8));
  look();
  EXPECT_EQ(look(), 2);
  EXPECT_EQ(watch.Lines(), line_a + line_b);
}

}  // namespace
