// The watcher on real folders with a clock the tests move: when a report
// counts as settled, what a restart passes over, folders that go away.
#include "watch/report_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "batch/data_command.h"
#include "common/files/line_reader.h"
#include "common/files/raw_file.h"
#include "common/json_text.h"
#include "common/sha256.h"
#include "pipeline/conversion_log.h"
#include "watch/notice_source.h"
#include "pipeline/progress.h"
#include "tests/support/report_files.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/file_error_line.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/watch_fakes.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using batch_test::kSep;
using batch_test::Put;
using test_support::TempDir;
using test_support::TestClock;
using test_support::TestNotices;

// Sets a file's or folder's modification time to `shift` from now; file
// systems that keep whole seconds (Windows) tell such times apart.
void Age(const std::string& path, std::chrono::seconds shift) { test_support::SetModifiedFromNow(path, shift); }

struct Options {
  unsigned jobs = 1;
  batch::NoticeSource* notices = nullptr;
  std::chrono::milliseconds interval{0};  // each look a full one unless notices serve
  std::chrono::milliseconds rescan{600s};
  batch::NoticeUse use = batch::NoticeUse::kLocalDisks;
};

// A watcher over `folders` of `dir`, converting into dir/out.
struct Watch {
  Watch(const TempDir& dir, const std::vector<std::string>& folders, std::chrono::milliseconds settle,
        Options options = {})
      : out(dir.File("out")),
        pipeline(out + kSep, options.jobs, err, progress, batch::ReportWatcher::kPipelineOptions),
        watcher(
            [&] {
              batch::WatchSettings settings;
              for (const std::string& folder : folders) settings.folders.push_back(dir.File(folder));
              settings.settle = settle;
              settings.interval = options.interval;
              settings.rescan = options.rescan;
              settings.notices = options.use;
              return settings;
            }(),
            pipeline, clock, [] { return false; }, options.notices) {
    fs::create_directories(out);
    watcher.OnNote([this](const std::string& line) { err << line; });
  }

  batch::LookCounts LookAt(std::chrono::milliseconds when) {
    clock.now = when;
    return watcher.Look();
  }

  bool ByNotice() const { return watcher.Roots().at(0).by_notice; }
  std::string Lines() { return std::exchange(err, std::ostringstream()).str(); }
  // From now on the conversions are logged to `path`.
  void LogTo(const std::string& path) { batch::OpenLog(log, path, pipeline); }

  std::string out;
  std::ostringstream err;
  batch::Progress progress{err, false};
  TestClock clock;
  std::optional<batch::ConversionLog> log;
  batch::ConversionPipeline pipeline;
  batch::ReportWatcher watcher;
};

// Reports written `age` ago (an hour unless told), converted into dir/out
// by data since, run on the folder `root`.
void PutConverted(const TempDir& dir, const std::vector<std::string>& reports, std::chrono::seconds age = 3600s,
                  const std::string& root = "seq") {
  for (const std::string& report : reports) {
    Put(dir, report, report_builder::TypicalReport(3));
    Age(dir.File(report), -age);
  }
  std::ostringstream ignored;
  ASSERT_EQ(batch::RunDataCommand({"--dest", dir.File("out"), dir.File(root)}, ignored, ignored, false), 0);
}

// share/old/S1.D/epatemp.txt converted, it, its data folder and its
// sequence two days old: an old sequence on a share.
void PutOldSequence(const TempDir& dir) {
  PutConverted(dir, {"share/old/S1.D/epatemp.txt"}, 48h, "share");
  for (const char* folder : {"share/old/S1.D", "share/old"}) Age(dir.File(folder), -48h);
}

// The line that says a root falls back to polling.
std::string FallBackLine(const std::string& root, const std::string& reason) {
  return "Watch: change notices for " + root + " failed: " + reason +
         "; it is polled every 2 s until a rescan finds them complete\n";
}

// Each line of the conversion log at `path`: its outcome, and for one that
// wrote nothing the notices too, as JSON ("failed [\"FileError: ...\"]").
std::vector<std::string> LogOutcomes(const std::string& path) {
  std::vector<std::string> outcomes;
  for (const std::string& line : test_support::LinesOf(test_support::ReadBytes(path))) {
    const std::size_t outcome = line.find("\"outcome\":\"");
    const std::size_t notices = line.find(",\"notices\":");
    if (outcome == std::string::npos || notices == std::string::npos) {
      outcomes.push_back(line);
      continue;
    }
    const std::size_t word = outcome + 11;
    std::string told = line.substr(word, line.find('"', word) - word);
    if (told != "written") {
      const std::size_t list = notices + 11;
      told += " " + line.substr(list + 1, line.rfind("],\"prev\":") - list - 1);
    }
    outcomes.push_back(told);
  }
  return outcomes;
}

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

  // Unchanged: neither converted nor read again, however long it stays; one
  // status call at most (none where the listing tells size and time).
  for (const auto when : {7s, 8s, 600s}) {
    const batch::LookCounts counts = watch.LookAt(when);
    EXPECT_EQ(counts.converted, 0);
    EXPECT_EQ(counts.reads, 0);
    EXPECT_LE(counts.statuses, 1);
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
    Age(dir.File(std::string("seq/") + name + ".D/epatemp.txt"), std::string(name) == "B" ? -10s : -3600s);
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
  EXPECT_EQ(lines.rfind(std::string(test_support::kFileErrorLineStart) + share + ": ", 0), 0u)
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


// A data file this run wrote is not another report's: a report of the same
// name met later (a sequence copied in with its old times) is converted, as
// a plain run converts it. A report that vanishes gives up its data file: the
// same data folder moved to another sequence and reprocessed there replaces
// no data file of another report.
TEST(ReportWatcher, ADataFileWrittenInTheRunIsNoOtherReportsAndAVanishedReportGivesUpItsOwn) {
  TempDir dir;
  Put(dir, "seq/S1/X.D/epatemp.txt", report_builder::TypicalReport(3));
  Put(dir, "seq/S1/Y.D/epatemp.txt", report_builder::TypicalReport(4));
  Watch watch(dir, {"seq"}, 0s);
  auto look = [&, when = 0s]() mutable {
    when += 1s;
    return watch.LookAt(when).converted;
  };
  look();
  EXPECT_EQ(look(), 2);

  // Older than the data file of its name, written by this run from S1/X.D.
  Put(dir, "seq/S2/X.D/epatemp.txt", report_builder::TypicalReport(5));
  Age(dir.File("seq/S2/X.D/epatemp.txt"), -3600s);
  look();
  EXPECT_EQ(look(), 1);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/X.txt")), DataFileOf(dir, dir.File("seq/S2/X.D/epatemp.txt")));
  EXPECT_EQ(watch.Lines(), "Message: File: " + dir.File("seq/S2/X.D/epatemp.txt") + " replaces the data file " +
                               watch.out + kSep + "X.txt written from " + dir.File("seq/S1/X.D/epatemp.txt") + "\n");

  fs::create_directories(dir.File("seq/S3"));
  fs::rename(dir.File("seq/S1/Y.D"), dir.File("seq/S3/Y.D"));
  for (int i = 0; i < 3; ++i) look();
  test_support::WriteBytes(dir.File("seq/S3/Y.D/epatemp.txt"), report_builder::TypicalReport(6));
  look();
  EXPECT_EQ(look(), 1);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/Y.txt")), DataFileOf(dir, dir.File("seq/S3/Y.D/epatemp.txt")));
  EXPECT_EQ(watch.Lines(), "");
}

// The destination removed and made again, or away while a report changed:
// once it is back, every data file it lost is written again, in path order
// as at a start. One that comes back with its files gets nothing rewritten.
TEST(ReportWatcher, ADestinationThatComesBackGetsBackWhatItLost) {
  enum class Loss { kNone, kFolder, kFiles };
  struct Case {
    const char* name;
    bool away;            // the folder is away for a while
    bool report_changed;  // meanwhile
    Loss loss;
  };
  const Case cases[] = {
      {"removed and made again between two looks", false, false, Loss::kFolder},
      {"emptied between two looks", false, false, Loss::kFiles},
      {"removed while a report changed", true, true, Loss::kFolder},
      {"away with its files while a report changed", true, true, Loss::kNone},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* report : {"seq/a/S1.D/epatemp.txt", "seq/a/S2.D/epatemp.txt", "seq/b/S1.D/epatemp.txt"}) {
      Put(dir, report, report_builder::TypicalReport(3));
      Age(dir.File(report), -3600s);
    }
    Watch watch(dir, {"seq"}, 0s);
    watch.LookAt(0s);
    EXPECT_EQ(watch.LookAt(1s).converted, 3) << c.name;
    EXPECT_NE(watch.Lines(), "") << c.name;  // b/S1.D replaced a/S1.D's

    const std::string away = dir.File("away");
    if (c.away) fs::rename(watch.out, away);
    if (c.report_changed) {
      test_support::WriteBytes(dir.File("seq/a/S2.D/epatemp.txt"), report_builder::TypicalReport(9));
      watch.LookAt(2s);
      EXPECT_EQ(watch.LookAt(3s).converted, 1) << c.name;
      EXPECT_EQ(watch.Lines(), test_support::FileErrorLine(watch.out, test_support::NoSuchFileReason())) << c.name;
    }
    const std::string lost = c.away ? away : watch.out;
    if (c.loss == Loss::kFolder) {
      // Another folder of the name: made while the old one is still there.
      fs::create_directories(dir.File("new"));
      fs::remove_all(lost);
      fs::rename(dir.File("new"), lost);
    } else if (c.loss == Loss::kFiles) {
      for (const auto& entry : fs::directory_iterator(lost)) fs::remove(entry.path());
    }
    if (c.away) fs::rename(away, watch.out);
    long long converted = 0;
    for (const auto when : {4s, 5s, 6s}) converted += watch.LookAt(when).converted;
    EXPECT_EQ(converted, c.loss != Loss::kNone ? 3 : 1) << c.name;
    const std::string by_data = dir.File("by-data");
    std::ostringstream ignored;
    std::ostringstream data_lines;
    batch::RunDataCommand({"--dest", by_data, dir.File("seq")}, ignored, data_lines, false);
    EXPECT_EQ(test_support::Snapshot(watch.out), test_support::Snapshot(by_data)) << c.name;
    // As at a start: what a plain run says.
    EXPECT_EQ(watch.Lines(), c.loss != Loss::kNone ? batch_test::Replaced(data_lines.str(), by_data, watch.out) : "")
        << c.name;
  }
}

// A share whose folder times are 1970 (a FUSE client) or do not move with
// their entries: the root is read whole at every poll from then on, and one
// line says so. A new sequence at its root is then found at the next poll,
// not at the rescan.
TEST(ReportWatcher, ARootWhoseFolderTimesDoNotMoveIsPolledReadingEveryFolder) {
  struct Case {
    const char* name;
    bool times_kept;  // else 1970
    const char* line;
  };
  const Case cases[] = {
      {"times not kept", false, " are not kept (dated before 1980)"},
      {"times that do not move", true, " found entries that its folder times did not announce"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PutOldSequence(dir);
    const std::string share = dir.File("share");
    Age(share, -48h);
    // Each change leaves the folder times as they were.
    const long long time = c.times_kept ? test_support::ModifiedNs(share) : 0;
    const auto unseen = [&](const std::string& report) {
      Put(dir, report, report_builder::TypicalReport(4));
      test_support::SetModifiedNs(share, time);
    };
    test_support::SetModifiedNs(share, time);
    Watch watch(dir, {"share"}, 0s, {.interval = 2s, .rescan = 60s});
    watch.LookAt(0s);
    const std::string line = c.times_kept
                                 ? "Watch: a rescan of " + share + c.line
                                 : "Watch: the folder times under " + share + c.line;
    const std::string polled = "; it is polled every 2 s, every folder read in full\n";
    if (c.times_kept) {
      // Trusted until a rescan finds what they did not announce.
      EXPECT_EQ(watch.Lines(), "") << c.name;
      unseen("share/new1/S2.D/epatemp.txt");
      EXPECT_EQ(watch.LookAt(2s).waiting, 0) << c.name;
      EXPECT_EQ(watch.LookAt(60s).waiting, 1) << c.name;
      EXPECT_EQ(watch.LookAt(61s).converted, 1) << c.name;
      watch.LookAt(63s);
    }
    EXPECT_EQ(watch.Lines(), line + polled) << c.name;
    // The next poll, well before the next rescan.
    const auto polled_at = c.times_kept ? 63s : 0s;
    unseen("share/new2/S3.D/epatemp.txt");
    EXPECT_EQ(watch.LookAt(polled_at + 2s).waiting, 1) << c.name;
    EXPECT_EQ(watch.LookAt(polled_at + 4s).converted, 1) << c.name;
    EXPECT_TRUE(fs::exists(dir.File("out/S3.txt"))) << c.name;
    watch.LookAt(polled_at + 30s);
    EXPECT_EQ(watch.Lines(), "") << c.name;
  }
}

// A full look that takes longer than the rescan interval (a large tree
// under a slow file system) is not followed at once by the next: the
// interval counts from its end.
TEST(ReportWatcher, ALookLongerThanTheRescanIntervalLeavesTheIntervalIdleAfterIt) {
  TempDir dir;
  PutConverted(dir, {"seq/S1.D/epatemp.txt"});
  TestNotices notices;
  Watch watch(dir, {"seq"}, 5s, {.notices = &notices, .interval = 2s, .rescan = 60s});
  notices.clock = &watch.clock;
  notices.time_per_folder = 45s;
  EXPECT_EQ(watch.LookAt(0s).rescans, 1);
  ASSERT_TRUE(watch.ByNotice());
  EXPECT_EQ(watch.clock.now, 90s);
  EXPECT_EQ(watch.watcher.NextLook(), 150s);
}

TEST(ReportWatcher, NoticesLeadToConversionsAndARescanCatchesWhatNoNoticeTold) {
  TempDir dir;
  PutConverted(dir, {"seq/S1.D/epatemp.txt"});
  TestNotices notices;
  Watch watch(dir, {"seq"}, 5s, {.notices = &notices, .interval = 2s, .rescan = 60s});
  EXPECT_EQ(watch.LookAt(0s).rescans, 1);
  EXPECT_TRUE(watch.ByNotice());
  EXPECT_EQ(notices.folders_watched, 2);

  // Told of a new data folder: only there is looked, and its report is
  // converted one settle time later, between two rescans.
  Put(dir, "seq/S2.D/epatemp.txt", report_builder::TypicalReport(4));
  notices.Tell(dir.File("seq/S2.D"));
  EXPECT_TRUE(watch.watcher.NoticesPending());
  const batch::LookCounts told = watch.LookAt(1s);
  EXPECT_EQ(told.reports, 1);
  EXPECT_EQ(told.waiting, 1);
  EXPECT_EQ(told.rescans, 0);
  EXPECT_EQ(watch.watcher.NextLook(), 6s);
  EXPECT_EQ(watch.LookAt(4s).reports, 0);
  EXPECT_EQ(watch.LookAt(6s).converted, 1);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/S2.txt")), DataFileOf(dir, dir.File("seq/S2.D/epatemp.txt")));
  EXPECT_EQ(watch.watcher.NextLook(), 60s);

  // A report no notice told of waits for the rescan, which then polls the
  // root and says so.
  Put(dir, "seq/S3.D/epatemp.txt", report_builder::TypicalReport(5));
  EXPECT_EQ(watch.LookAt(30s).reports, 0);
  EXPECT_EQ(watch.LookAt(60s).waiting, 1);
  EXPECT_EQ(watch.Lines(), FallBackLine(dir.File("seq"), "a rescan found a change that no notice told"));
  EXPECT_FALSE(watch.ByNotice());
  EXPECT_EQ(watch.watcher.Roots().at(0).polled_because, "a rescan found a change that no notice told");
  EXPECT_EQ(watch.LookAt(62s).reports, 3);
  EXPECT_EQ(watch.LookAt(65s).converted, 1);

  // Polled, with every change told: the next rescan finds the notices
  // complete, and they serve again.
  test_support::WriteBytes(dir.File("seq/S1.D/epatemp.txt"), report_builder::TypicalReport(6));
  notices.Tell(dir.File("seq/S1.D/epatemp.txt"));
  EXPECT_EQ(watch.LookAt(67s).waiting, 1);
  EXPECT_EQ(watch.LookAt(120s).converted, 1);
  EXPECT_EQ(watch.Lines(), "Watch: change notices for " + dir.File("seq") + " are complete again; it is no longer polled\n");
  EXPECT_TRUE(watch.ByNotice());
  EXPECT_EQ(watch.LookAt(125s).reports, 0);

  // A data folder removed is told of, and its report forgotten.
  fs::remove_all(dir.File("seq/S3.D"));
  notices.Tell(dir.File("seq/S3.D"));
  watch.LookAt(126s);
  EXPECT_EQ(watch.watcher.Watched(), 2u);
  watch.LookAt(180s);
  EXPECT_TRUE(watch.ByNotice());
  EXPECT_EQ(watch.Lines(), "");
}

TEST(ReportWatcher, FallsBackToPollingWhenWatchesRunOutOrNoticesAreLost) {
  struct Case {
    const char* what;
    int watch_limit;
    bool lose;  // notices lost after the first look
    std::string reason;
  };
  const Case cases[] = {
      {"watches run out", 2, false, "no watch left"},
      {"notices lost", -1, true, "notices were lost: too many changes at once"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PutConverted(dir, {"seq/S1.D/epatemp.txt", "seq/S2.D/epatemp.txt"});
    TestNotices notices;
    notices.watch_limit = c.watch_limit;
    Watch watch(dir, {"seq"}, 5s, {.notices = &notices, .interval = 2s, .rescan = 60s});
    watch.LookAt(0s);
    if (c.lose) {
      EXPECT_TRUE(watch.ByNotice()) << c.what;
      notices.Lose(c.reason);
    }
    // Polled from then on: a report no notice tells of is found at the next
    // poll and converted once settled.
    Put(dir, "seq/S3.D/epatemp.txt", report_builder::TypicalReport(4));
    const batch::LookCounts polled = watch.LookAt(c.lose ? 1s : 2s);
    EXPECT_EQ(watch.Lines(), FallBackLine(dir.File("seq"), c.reason)) << c.what;
    EXPECT_FALSE(watch.ByNotice()) << c.what;
    EXPECT_EQ(polled.waiting, 1) << c.what;
    EXPECT_EQ(watch.LookAt(7s).converted, 1) << c.what;
    // Lost notices are asked for again at once; watches that ran out at
    // the next rescan only.
    EXPECT_EQ(notices.roots_watched, c.lose ? 2 : 1) << c.what;
    watch.LookAt(60s);
    EXPECT_EQ(watch.ByNotice(), c.lose) << c.what;
    EXPECT_EQ(watch.Lines(), c.lose ? "Watch: change notices for " + dir.File("seq") + " are complete again; it is no longer polled\n" : "")
        << c.what;
  }
}

TEST(ReportWatcher, ARootOnAShareIsPolledEveryIntervalWithoutALine) {
  TempDir dir;
  Put(dir, "share/S1.D/epatemp.txt", report_builder::TypicalReport(3));
  TestNotices notices;
  notices.local = false;
  Watch watch(dir, {"share"}, 0s, {.notices = &notices, .interval = 2s});
  watch.LookAt(0s);
  EXPECT_FALSE(watch.ByNotice());
  EXPECT_EQ(watch.watcher.Roots().at(0).polled_because, "");
  EXPECT_EQ(notices.roots_watched, 0);
  EXPECT_EQ(watch.watcher.NextLook(), 0s);  // S1 is due
  EXPECT_EQ(watch.LookAt(1s).converted, 1);
  EXPECT_EQ(watch.watcher.NextLook(), 2s);
  Put(dir, "share/S2.D/epatemp.txt", report_builder::TypicalReport(4));
  EXPECT_EQ(watch.LookAt(1500ms).reports, 0);
  EXPECT_EQ(watch.LookAt(2s).waiting, 1);
  EXPECT_EQ(watch.Lines(), "");

  // Trusted where told to: the same share is then watched by notice.
  TestNotices trusted;
  trusted.local = false;
  Watch trusting(dir, {"share"}, 0s, {.notices = &trusted, .use = batch::NoticeUse::kEverywhere});
  trusting.LookAt(0s);
  EXPECT_TRUE(trusting.ByNotice());
}

TEST(ReportWatcher, APollPassesOverDataFoldersUnchangedForADayAndTheRescanLooksAtThem) {
  TempDir dir;
  PutOldSequence(dir);
  const std::string converted_before = test_support::ReadBytes(dir.File("out/S1.txt"));
  Watch watch(dir, {"share"}, 0s, {.interval = 2s, .rescan = 60s});
  EXPECT_EQ(watch.LookAt(0s).waiting, 0);  // the first look keeps the listings
  watch.LookAt(2s);
  EXPECT_EQ(watch.LookAt(3s).statuses, 0);

  // Rewritten with its old time kept, in a data folder whose time is kept
  // too: polls pass over it, the rescan does not. A new data folder in the
  // old sequence changes the sequence's time, which every poll looks at.
  test_support::WriteBytes(dir.File("share/old/S1.D/epatemp.txt"), report_builder::TypicalReport(5));
  Age(dir.File("share/old/S1.D/epatemp.txt"), -48h);
  Age(dir.File("share/old/S1.D"), -48h);
  Put(dir, "share/old/S2.D/epatemp.txt", report_builder::TypicalReport(4));
  Age(dir.File("share/old"), -47h);
  EXPECT_EQ(watch.LookAt(4s).waiting, 1);
  EXPECT_EQ(watch.LookAt(5s).converted, 1);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/S2.txt")), DataFileOf(dir, dir.File("share/old/S2.D/epatemp.txt")));
  EXPECT_EQ(watch.LookAt(6s).waiting, 0);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/S1.txt")), converted_before);
  EXPECT_EQ(watch.LookAt(60s).waiting, 1);
  EXPECT_EQ(watch.LookAt(61s).converted, 1);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/S1.txt")), DataFileOf(dir, dir.File("share/old/S1.D/epatemp.txt")));
  EXPECT_EQ(watch.Lines(), "");
}

// A sequence moved away and back (a restore that keeps times) with a new
// data folder in it: the next poll finds the new report, not the rescan.
TEST(ReportWatcher, ASequenceRestoredWithItsOldTimesIsReadAtTheNextPoll) {
  TempDir dir;
  PutOldSequence(dir);
  Watch watch(dir, {"share"}, 0s, {.interval = 2s, .rescan = 60s});
  watch.LookAt(0s);  // the first look keeps the listings
  watch.LookAt(2s);

  const long long old_time = test_support::ModifiedNs(dir.File("share/old"));
  fs::rename(dir.File("share/old"), dir.File("away"));
  watch.LookAt(4s);
  EXPECT_EQ(watch.watcher.Watched(), 0u);
  Put(dir, "away/S2.D/epatemp.txt", report_builder::TypicalReport(4));
  Age(dir.File("away/S2.D/epatemp.txt"), -48h);
  Age(dir.File("away/S2.D"), -48h);
  test_support::SetModifiedNs(dir.File("away"), old_time);
  fs::rename(dir.File("away"), dir.File("share/old"));
  EXPECT_EQ(watch.LookAt(6s).waiting, 1);
  EXPECT_EQ(watch.LookAt(7s).converted, 1);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/S2.txt")), DataFileOf(dir, dir.File("share/old/S2.D/epatemp.txt")));
  EXPECT_EQ(watch.Lines(), "");
}

TEST(ReportWatcher, AFolderGivenTwiceOrInsideAnotherIsLookedAtOnce) {
  TempDir dir;
  Put(dir, "tree/a/S1.D/epatemp.txt", report_builder::TypicalReport(3));
  Put(dir, "tree/b/S2.D/epatemp.txt", report_builder::TypicalReport(4));
  Watch watch(dir, {"tree/a", "tree", "tree/a"}, 0s);
  EXPECT_EQ(watch.LookAt(0s).waiting, 2);
  EXPECT_EQ(watch.LookAt(1s).converted, 2);
  EXPECT_EQ(watch.watcher.Watched(), 2u);
  test_support::WriteBytes(dir.File("tree/a/S1.D/epatemp.txt"), report_builder::TypicalReport(5));
  Age(dir.File("tree/a/S1.D/epatemp.txt"), 10s);
  EXPECT_EQ(watch.LookAt(2s).waiting, 1);
  EXPECT_EQ(watch.LookAt(3s).converted, 1);
  EXPECT_EQ(watch.watcher.Roots().size(), 3u);
  EXPECT_EQ(watch.Lines(), "");
}

// The system's own notices (inotify, ReadDirectoryChangesW) drive the same
// looks as the tests' notices do.
TEST(ReportWatcher, TheSystemsNoticesTellOfNewChangedAndRemovedReports) {
  TempDir dir;
  PutConverted(dir, {"seq/S1.D/epatemp.txt"});
  const std::unique_ptr<batch::NoticeSource> notices = batch::MakeSystemNoticeSource();
  Watch watch(dir, {"seq"}, 5s, {.notices = notices.get(), .interval = 2s, .use = batch::NoticeUse::kEverywhere});
  watch.LookAt(0s);
  ASSERT_TRUE(watch.ByNotice()) << watch.watcher.Roots().at(0).polled_because;
  const auto look_when_told = [&](std::chrono::milliseconds when) {
    for (int i = 0; i < 400 && !watch.watcher.NoticesPending(); ++i) std::this_thread::sleep_for(25ms);
    // A change comes as several notices: they are all there by then.
    std::this_thread::sleep_for(100ms);
    return watch.LookAt(when);
  };

  // A new sequence folder, and a data folder in it with its report.
  Put(dir, "seq/new/S2.D/epatemp.txt", report_builder::TypicalReport(4));
  const batch::LookCounts found = look_when_told(1s);
  EXPECT_EQ(found.waiting, 1);
  EXPECT_EQ(found.rescans, 0);
  EXPECT_EQ(watch.LookAt(6s).converted, 1);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/S2.txt")), DataFileOf(dir, dir.File("seq/new/S2.D/epatemp.txt")));

  // A report written again, inside a folder met after the start.
  test_support::WriteBytes(dir.File("seq/new/S2.D/epatemp.txt"), report_builder::TypicalReport(7));
  EXPECT_EQ(look_when_told(7s).waiting, 1);
  EXPECT_EQ(watch.LookAt(12s).converted, 1);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/S2.txt")), DataFileOf(dir, dir.File("seq/new/S2.D/epatemp.txt")));

  // The sequence removed: its report is forgotten.
  fs::remove_all(dir.File("seq/new"));
  look_when_told(13s);
  EXPECT_EQ(watch.watcher.Watched(), 1u);
  EXPECT_TRUE(watch.ByNotice());
  EXPECT_EQ(watch.Lines(), "");
}

// Watched by notice or polled, a watch writes what data writes: the same
// data files and the same lines, in the same order.
TEST(ReportWatcher, ByNoticeOrPolledWritesWhatDataWrites) {
  TempDir dir;
  for (const auto& [report, bytes] : batch_test::MixedTree(3, 6, 4)) Put(dir, report, bytes);
  std::ostringstream ignored;
  std::ostringstream data_err;
  EXPECT_EQ(batch::RunDataCommand({"--jobs", "3", "--dest", dir.File("by-data"), dir.File("tree")}, ignored, data_err, false), 1);
  const std::unique_ptr<batch::NoticeSource> system = batch::MakeSystemNoticeSource();
  for (batch::NoticeSource* notices : {system.get(), static_cast<batch::NoticeSource*>(nullptr)}) {
    fs::remove_all(dir.File("out"));
    Watch watch(dir, {"tree"}, 0s, {.jobs = 3, .notices = notices, .interval = 2s, .use = batch::NoticeUse::kEverywhere});
    EXPECT_EQ(watch.LookAt(0s).converted, 0);
    EXPECT_EQ(watch.LookAt(1s).converted, 18);
    EXPECT_EQ(watch.ByNotice(), notices != nullptr);
    EXPECT_EQ(batch_test::Replaced(watch.Lines(), watch.out, "OUT"), batch_test::Replaced(data_err.str(), dir.File("by-data"), "OUT"));
    EXPECT_EQ(test_support::Snapshot(watch.out), test_support::Snapshot(dir.File("by-data")));
  }
}

// When the destination is back, what it lost is written again in path
// order, the reports whose conversion failed while it was gone among them:
// a retry that comes later never puts an earlier report's data file over a
// later one's. A report that changed meanwhile settles first.
TEST(ReportWatcher, ADestinationBackIsWrittenInPathOrderWithWhatFailedMeanwhile) {
  TempDir dir;
  for (const char* report : {"seq/a/X.D/epatemp.txt", "seq/b/X.D/epatemp.txt", "seq/c/Y.D/epatemp.txt"}) {
    Put(dir, report, report_builder::TypicalReport(3));
    Age(dir.File(report), -3600s);
  }
  // By notice: between notices only what is due is looked at.
  TestNotices notices;
  Watch watch(dir, {"seq"}, 5s, {.notices = &notices});
  watch.LookAt(0s);
  EXPECT_EQ(watch.LookAt(5s).converted, 3);
  watch.Lines();

  fs::remove_all(watch.out);
  // a/X.D changes while the destination is away, and fails, and is tried
  // again 1, 2 and 4 s later.
  test_support::WriteBytes(dir.File("seq/a/X.D/epatemp.txt"), report_builder::TypicalReport(7));
  notices.Tell(dir.File("seq/a/X.D/epatemp.txt"));
  watch.LookAt(6s);
  EXPECT_EQ(watch.LookAt(11s).converted, 1);
  EXPECT_EQ(watch.LookAt(12s).converted, 1);
  watch.Lines();

  // Back, while c/Y.D is being written anew, its notice not there yet.
  fs::create_directories(watch.out);
  test_support::WriteBytes(dir.File("seq/c/Y.D/epatemp.txt"), "  Data File : Y.D\r\n");
  EXPECT_EQ(watch.LookAt(13s).converted, 2);  // a/X.D, then b/X.D over it; c/Y.D settles
  EXPECT_EQ(watch.Lines().find("Y.D"), std::string::npos);  // not converted half written
  test_support::WriteBytes(dir.File("seq/c/Y.D/epatemp.txt"), report_builder::TypicalReport(4));
  notices.Tell(dir.File("seq/c/Y.D/epatemp.txt"));
  for (const auto when : {14s, 16s, 20s, 30s, 60s}) watch.LookAt(when);
  const std::string by_data = dir.File("by-data");
  std::ostringstream ignored;
  batch::RunDataCommand({"--dest", by_data, dir.File("seq")}, ignored, ignored, false);
  EXPECT_EQ(test_support::Snapshot(watch.out), test_support::Snapshot(by_data));
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/X.txt")), DataFileOf(dir, dir.File("seq/b/X.D/epatemp.txt")));
}

// A failed conversion is tried again, with a growing pause and without
// repeating its line, until the fault is gone; the old data file stays
// whole meanwhile.
TEST(ReportWatcher, TriesAFailedConversionAgainUntilItSucceeds) {
  struct Case {
    const char* fault;
    bool possible;
    std::function<void(const TempDir&)> make;
    std::function<void(const TempDir&)> clear;
    bool as_ordinary_user = false;  // looks from the fault on made with an ordinary user's rights
    bool logged = true;             // a log is kept (a full disk would refuse its lines too)
    // The fault is a destination that went away: the look that finds it
    // back writes again what it lost, this report with it, not waiting for
    // the report's own next try.
    bool restored_at_once = false;
  };
  std::optional<test_support::FileSizeLimit> limit;
  const Case cases[] = {
      {"a full destination", test_support::FileSizeLimit::Supported(), [&](const TempDir&) { limit.emplace(64); },
       [&](const TempDir&) { limit.reset(); }, false, false},
      {"the destination removed", true, [](const TempDir& dir) { fs::remove_all(dir.File("out")); },
       [](const TempDir& dir) { fs::create_directories(dir.File("out")); }, false, true, true},
      {"a report that may not be read", test_support::OrdinaryFileAccess::ModesRefuse(),
       [](const TempDir& dir) {
         // Open to the ordinary user but for the report itself.
         for (const char* folder : {"", "seq", "seq/S1.D", "out"}) {
           fs::permissions(dir.File(folder), fs::perms::all, fs::perm_options::replace);
         }
         fs::permissions(dir.File("out/S1.txt"), fs::perms::all, fs::perm_options::replace);
         fs::permissions(dir.File("seq/S1.D/epatemp.txt"), fs::perms::none, fs::perm_options::replace);
       },
       [](const TempDir& dir) {
         fs::permissions(dir.File("seq/S1.D/epatemp.txt"), fs::perms::owner_all | fs::perms::others_read,
                         fs::perm_options::replace);
       },
       true},
  };
  for (const Case& c : cases) {
    if (!c.possible) continue;
    TempDir dir;
    Put(dir, "seq/S1.D/epatemp.txt", report_builder::TypicalReport(3));
    Watch watch(dir, {"seq"}, 0s);
    if (c.logged) watch.LogTo(dir.File("log.jsonl"));
    bool ordinary = false;  // from the fault on, to its end and after
    const auto look_at = [&](std::chrono::milliseconds when) {
      std::optional<test_support::OrdinaryFileAccess> as_user;
      if (ordinary) as_user.emplace();
      return watch.LookAt(when);
    };
    look_at(0s);
    EXPECT_EQ(look_at(1s).converted, 1) << c.fault;
    const std::string old_file = test_support::ReadBytes(dir.File("out/S1.txt"));
    test_support::WriteBytes(dir.File("seq/S1.D/epatemp.txt"), report_builder::TypicalReport(8));
    Age(dir.File("seq/S1.D/epatemp.txt"), 10s);
    EXPECT_EQ(look_at(2s).waiting, 1) << c.fault;

    c.make(dir);
    ordinary = c.as_ordinary_user;
    EXPECT_EQ(look_at(3s).converted, 1) << c.fault;
    const std::string line = watch.Lines();
    EXPECT_EQ(line.rfind("FileError: ", 0), 0u) << c.fault << ": " << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << c.fault << ": " << line;
    // Tried again after 1 s, then 2 s, 4 s: never sooner, and silent.
    for (const auto& [when, converted] : {std::pair{3900ms, 0}, {4s, 1}, {5s, 0}, {6s, 1}, {9s, 0}, {10s, 1}}) {
      EXPECT_EQ(look_at(when).converted, converted) << c.fault << " at " << when.count() << " ms";
    }
    EXPECT_EQ(watch.Lines(), "") << c.fault;
    if (fs::exists(dir.File("out/S1.txt"))) {
      EXPECT_EQ(test_support::ReadBytes(dir.File("out/S1.txt")), old_file) << c.fault;
    }

    // Once the fault is gone, the next try converts it, with no restart.
    c.clear(dir);
    EXPECT_EQ(look_at(17s).converted, c.restored_at_once ? 1 : 0) << c.fault;
    EXPECT_EQ(look_at(18s).converted, c.restored_at_once ? 0 : 1) << c.fault;
    EXPECT_EQ(watch.Lines(), "") << c.fault;
    EXPECT_EQ(test_support::ReadBytes(dir.File("out/S1.txt")), DataFileOf(dir, dir.File("seq/S1.D/epatemp.txt")))
        << c.fault;
    EXPECT_EQ(look_at(100s).converted, 0) << c.fault;
    // The log tells the failure once too, with the line that told it.
    if (!c.logged) continue;
    std::string notice;
    common::AppendJsonString(notice, line.substr(0, line.size() - 1));
    EXPECT_EQ(LogOutcomes(dir.File("log.jsonl")),
              (std::vector<std::string>{"written", "failed " + notice, "written"}))
        << c.fault;
  }
}

// A report that grows while its conversion reads it is not settled: it is
// looked at again after the settle time, with no line meanwhile, and
// converted once it stayed unchanged (POSIX: on Windows a report read
// cannot be written meanwhile).
TEST(ReportWatcher, AReportThatChangesWhileItIsReadSettlesAgain) {
#if defined(_WIN32)
  GTEST_SKIP() << "a report read is not written meanwhile here";
#else
  TempDir dir;
  Put(dir, "seq/S1.D/epatemp.txt", report_builder::TypicalReport(3));
  const std::string report = dir.File("seq/S1.D/epatemp.txt");
  Watch watch(dir, {"seq"}, 500ms);
  watch.LogTo(dir.File("log.jsonl"));
  bool grown = false;
  common::LineReader::AfterFirstReadForTest([&](const std::string& path) {
    if (path != report || std::exchange(grown, true)) return;
    std::ofstream(path, std::ios::binary | std::ios::app) << "more\r\n";
    Age(path, 1s);
  });
  watch.LookAt(0ms);
  EXPECT_EQ(watch.LookAt(500ms).converted, 1);
  EXPECT_TRUE(grown);
  EXPECT_FALSE(fs::exists(dir.File("out/S1.txt")));
  const batch::LookCounts looked = watch.LookAt(1000ms);
  EXPECT_EQ(looked.converted, 0);
  EXPECT_EQ(looked.waiting, 1);
  EXPECT_EQ(watch.LookAt(1500ms).converted, 1);
  common::LineReader::AfterFirstReadForTest({});
  EXPECT_EQ(watch.Lines(), "");
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/S1.txt")), DataFileOf(dir, report));
  EXPECT_EQ(LogOutcomes(dir.File("log.jsonl")), std::vector<std::string>{"written"});
  EXPECT_NE(test_support::ReadBytes(dir.File("log.jsonl")).find(common::Sha256Hex(test_support::ReadBytes(report))),
            std::string::npos);
#endif
}

// A report that is a pipe or a device gives one line, in the log too, while
// it is tried again and again (POSIX).
TEST(ReportWatcher, AReportThatIsNoRegularFileIsToldOnce) {
#if defined(_WIN32)
  GTEST_SKIP() << "no pipes in folders";
#else
  TempDir dir;
  fs::create_directories(dir.File("seq/S1.D"));
  ASSERT_EQ(::mkfifo(dir.File("seq/S1.D/epatemp.txt").c_str(), 0644), 0);
  Watch watch(dir, {"seq"}, 0s);
  watch.LogTo(dir.File("log.jsonl"));
  long long converted = 0;
  for (const auto when : {0s, 1s, 2s, 4s, 8s, 16s, 32s, 64s}) converted += watch.LookAt(when).converted;
  EXPECT_GE(converted, 4);
  const std::string line =
      test_support::FileErrorLine(dir.File("seq/S1.D/epatemp.txt"), common::raw_file::NotRegularText(false));
  EXPECT_EQ(watch.Lines(), line);
  std::string notice;
  common::AppendJsonString(notice, line.substr(0, line.size() - 1));
  EXPECT_EQ(LogOutcomes(dir.File("log.jsonl")), std::vector<std::string>{"failed " + notice});
#endif
}

// Another program holding the report, or the data file, open: one line that
// says so, and the conversion once it lets go (Windows).
TEST(ReportWatcher, AReportOrDataFileInUseIsConvertedOnceItIsFree) {
  if (!test_support::HeldOpen::Supported()) GTEST_SKIP() << "opens do not exclude each other here";
  TempDir dir;
  const std::string report = dir.File("seq/S1.D/epatemp.txt");
  const std::string data_file = dir.File("out/S1.txt");
  Put(dir, "seq/S1.D/epatemp.txt", report_builder::TypicalReport(3));
  Watch watch(dir, {"seq"}, 0s);
  watch.LogTo(dir.File("log.jsonl"));
  watch.LookAt(0s);
  const auto in_use = [](const std::string& path) {
    return "Message: File: " + path + " is in use by another program; it is converted when it is free\n";
  };
  {
    const test_support::HeldOpen held(report);
    EXPECT_EQ(watch.LookAt(1s).converted, 1);
    EXPECT_EQ(watch.Lines(), in_use(report));
    EXPECT_EQ(watch.LookAt(2s).converted, 1);
    EXPECT_EQ(watch.Lines(), "");
  }
  EXPECT_EQ(watch.LookAt(3s).converted, 1);
  EXPECT_EQ(watch.Lines(), "");
  EXPECT_EQ(test_support::ReadBytes(data_file), DataFileOf(dir, report));

  test_support::WriteBytes(report, report_builder::TypicalReport(6));
  Age(report, 10s);
  watch.LookAt(4s);
  {
    const test_support::HeldOpen held(data_file);
    EXPECT_EQ(watch.LookAt(5s).converted, 1);
    EXPECT_EQ(watch.Lines(), in_use(data_file));
  }
  EXPECT_EQ(watch.LookAt(6s).converted, 1);
  EXPECT_EQ(watch.Lines(), "");
  EXPECT_EQ(test_support::ReadBytes(data_file), DataFileOf(dir, report));
  // The log says each once too.
  const auto logged = [&](const std::string& path) {
    const std::string line = in_use(path);
    std::string notice;
    common::AppendJsonString(notice, line.substr(0, line.size() - 1));
    return "in use " + notice;
  };
  EXPECT_EQ(LogOutcomes(dir.File("log.jsonl")),
            (std::vector<std::string>{logged(report), "written", logged(data_file), "written"}));
}

// A report held open while the destination goes away: the one line for the
// destination is given, not swallowed by the report's own, and the other
// reports' failures are told by it.
TEST(ReportWatcher, ADestinationGoneIsToldWhileAReportIsInUse) {
  if (!test_support::HeldOpen::Supported()) GTEST_SKIP() << "opens do not exclude each other here";
  TempDir dir;
  const std::string held_report = dir.File("seq/S1.D/epatemp.txt");
  Put(dir, "seq/S1.D/epatemp.txt", report_builder::TypicalReport(3));
  Watch watch(dir, {"seq"}, 0s);
  watch.LookAt(0s);
  const test_support::HeldOpen held(held_report);
  EXPECT_EQ(watch.LookAt(1s).converted, 1);
  EXPECT_EQ(watch.Lines(), "Message: File: " + held_report +
                               " is in use by another program; it is converted when it is free\n");
  fs::remove_all(watch.out);
  Put(dir, "seq/S2.D/epatemp.txt", report_builder::TypicalReport(4));
  watch.LookAt(2s);
  watch.LookAt(3s);
  watch.LookAt(4s);
  EXPECT_EQ(watch.Lines(), test_support::FileErrorLine(watch.out, test_support::NoSuchFileReason()));
}

}  // namespace
