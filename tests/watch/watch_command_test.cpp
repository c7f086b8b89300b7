#include "batch/watch_command.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <sstream>

#include "batch/console.h"
#include "batch/data_command.h"
#include "platform/console/printed_text.h"
#include "tests/support/report_files.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

struct WatchRun {
  int status;
  std::string out;
  std::string err;
};

WatchRun RunWatch(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = batch::RunWatchCommand(args, out, err, false);
  return {status, out.str(), err.str()};
}

// A report written an hour ago: its data file, written now, is newer also
// where times are whole seconds (Windows).
void PutAnHourAgo(const TempDir& dir, const std::string& relative, const std::string& bytes) {
  batch_test::Put(dir, relative, bytes);
  fs::last_write_time(dir.File(relative), fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST(WatchCommand, WritesTheSameDataFilesAndLinesAsData) {
  TempDir dir;
  // Data folders of the same name in every run folder, reports that are not
  // valid, cut off or too long.
  for (const auto& [report, bytes] : batch_test::MixedTree(4, 6, 4)) PutAnHourAgo(dir, report, bytes);
  for (const char* jobs : {"1", "3"}) {
    std::ostringstream ignored;
    std::ostringstream data_err;
    const std::string by_data = dir.File(std::string("data") + jobs);
    const std::string by_watch = dir.File(std::string("watch") + jobs);
    EXPECT_EQ(batch::RunDataCommand({"--jobs", jobs, "--dest", by_data, dir.File("tree")}, ignored, data_err, false), 1);
    const WatchRun watch = RunWatch({"--once", "--settle", "0", "--jobs", jobs, "--dest", by_watch, dir.File("tree")});
    EXPECT_EQ(watch.status, 1);
    EXPECT_EQ(batch_test::Replaced(watch.err, by_watch, "OUT"), batch_test::Replaced(data_err.str(), by_data, "OUT"))
        << jobs << " threads";
    EXPECT_NE(watch.err.find(" replaces the data file "), std::string::npos);
    EXPECT_EQ(test_support::Snapshot(by_watch), test_support::Snapshot(by_data)) << jobs << " threads";
    // A second pass finds nothing to do.
    EXPECT_EQ(RunWatch({"--once", "--settle", "0", "--dest", by_watch, dir.File("tree")}).err, "");
  }
}

TEST(WatchCommand, ExitsTwoForAWrongCommandLineAndOtherwiseAsDataWithOnce) {
  TempDir dir;
  PutAnHourAgo(dir, "tree/G.D/epatemp.txt", report_builder::TypicalReport(2));
  const std::string tree = dir.File("tree");
  const std::string out = dir.File("out");
  const std::string report = dir.File("tree/G.D/epatemp.txt");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{}, 2},
      {{tree}, 2},
      {{"--dest", out}, 2},
      {{"--dest", out, "--interval", "0", tree}, 2},
      {{"--dest", out, "--interval", "soon", tree}, 2},
      {{"--dest", out, "--settle", "-1", tree}, 2},
      {{"--dest", out, "--settle", "1.", tree}, 2},
      {{"--dest", out, "--settle", "99999999", tree}, 2},
      {{"--dest", out, "--rescan", "0.5", tree}, 2},
      {{"--dest", out, "--notify", "--poll", tree}, 2},
      {{"--dest", out, "--jobs", "0", tree}, 2},
      {{"--dest", out, "--once=yes", tree}, 2},
      {{"--dest", out, "--once", report}, 2},  // a report is not a folder
      {{"--dest", report, "--once", tree}, 2},  // nor is a destination that is a file
      {{"--dest", out, "--once", "--settle", "0", tree}, 0},
      {{"--dest", out, "--once", "--settle", "0.25", "--interval", "1.5", tree}, 0},
      // The ends of the ranges are taken.
      {{"--dest", out, "--once", "--settle", "0", "--interval", "0.05", "--rescan", "86400", tree}, 0},
      {{"--dest", out, "--once", "--settle", "0", "--interval", "3600", "--rescan", "1", "--poll", tree}, 0},
      {{"--dest", out, "--once", "--settle", "0", "--notify", tree}, 0},
      {{"--dest", out, "--once", "--settle", "0", tree, dir.File("missing")}, 1},
  };
  for (const Case& c : cases) {
    fs::remove_all(out);
    const WatchRun run = RunWatch(c.args);
    const std::string args = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, c.status) << args << ": " << run.err;
    EXPECT_EQ(fs::exists(dir.File("out/G.txt")), c.status != 2) << args;
    if (c.status == 2) {
      EXPECT_EQ(run.err.rfind("corvane-convert: ", 0), 0u) << args;
    }
  }

  // A number out of range is told with the range.
  const struct {
    const char* option;
    const char* value;
    const char* range;
  } out_of_range[] = {
      {"--interval", "0", "from 0.05 to 3600"},
      {"--interval", "0.049", "from 0.05 to 3600"},
      {"--interval", "3600.001", "from 0.05 to 3600"},
      {"--settle", "99999999", "from 0 to 3600"},
      {"--rescan", "0.5", "from 1 to 86400"},
      {"--rescan", "86401", "from 1 to 86400"},
  };
  for (const auto& c : out_of_range) {
    EXPECT_EQ(RunWatch({"--dest", out, c.option, c.value, tree}).err,
              std::string("corvane-convert: ") + c.option + " " + c.value + " is out of range: " + c.range +
                  " seconds\nTry 'corvane-convert --help'.\n");
  }
  EXPECT_EQ(RunWatch({"--dest", out, "--interval", "soon", tree}).err,
            "corvane-convert: --interval needs a number of seconds\nTry 'corvane-convert --help'.\n");

  const WatchRun help = RunWatch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: corvane-convert watch --dest DIR [--interval SECONDS] [--settle SECONDS]", 0), 0u);
  for (const char* option : {"--dest DIR", "--interval SECONDS", "--settle SECONDS", "--rescan SECONDS", "--notify",
                             "--poll", "--once", "--jobs N", "--  ", "--help"}) {
    EXPECT_NE(help.out.find("\n  " + std::string(option)), std::string::npos) << option;
  }
}

// A pass over folders that hold no report says so as data does: most
// likely they are not the ones meant.
TEST(WatchCommand, APassSaysOfAFolderWithoutAReportWhatDataSays) {
  TempDir dir;
  PutAnHourAgo(dir, "tree/G.D/epatemp.txt", report_builder::TypicalReport(2));
  batch_test::Put(dir, "tree/empty/notes.txt", "no report\n");
  fs::create_directories(dir.File("bare"));
  for (const std::vector<std::string>& folders :
       {std::vector<std::string>{dir.File("bare")}, {dir.File("tree"), dir.File("tree/empty"), dir.File("bare")},
        {dir.File("tree")}}) {
    std::ostringstream ignored;
    std::ostringstream data_err;
    std::vector<std::string> data_args = {"--dest", dir.File("data")};
    data_args.insert(data_args.end(), folders.begin(), folders.end());
    const int data_status = batch::RunDataCommand(data_args, ignored, data_err, false);
    std::vector<std::string> watch_args = {"--once", "--settle", "0", "--dest", dir.File("watch")};
    watch_args.insert(watch_args.end(), folders.begin(), folders.end());
    const WatchRun watch = RunWatch(watch_args);
    const std::string given = ::testing::PrintToString(folders);
    EXPECT_EQ(watch.status, data_status) << given;
    EXPECT_EQ(watch.err, data_err.str()) << given;
  }
}

// The status line shows a name as the message lines do: its control
// characters escaped, never obeyed, and still within the terminal's width.
TEST(WatchCommand, ShowsControlCharactersOfNamesOnTheStatusLine) {
#if defined(_WIN32)
  // Windows names hold no C0 controls, but may hold C1 ones.
  const std::string name = "S\xc2\x9b" "2J";
  const std::string shown = "S\\xC2\\x9B2J";
#else
  const std::string name = "S\x1b[2J\a\x1b]0;title\a\xc2\x9b" "31m";
  const std::string shown = "S\\x1B[2J\\x07\\x1B]0;title\\x07\\xC2\\x9B31m";
#endif
  TempDir dir;
  try {
    PutAnHourAgo(dir, "tree/" + name + "/X1.D/epatemp.txt", report_builder::TypicalReport(2));
  } catch (const std::exception& error) {
    // Wine keeps no C1 control in a name.
    GTEST_SKIP() << error.what();
  }
  std::ostringstream out;
  std::ostringstream err;
  platform::EscapeControlCharacters(true);
  const int status =
      batch::RunWatchCommand({"--once", "--settle", "0", "--dest", dir.File("out"), dir.File("tree")}, out, err, true);
  platform::EscapeControlCharacters(false);
  EXPECT_EQ(status, 0);
  const std::string screen = err.str();
  // The path on the status line is the end of the escaped path, cut from the
  // left to fit.
  const std::string report = dir.File("tree/") + shown + batch_test::kSep + "X1.D" + batch_test::kSep + "epatemp.txt";
  const std::size_t path_start = screen.rfind("last converted ") + 15;
  const std::size_t path_end = screen.find(" (polled)", path_start);
  ASSERT_NE(path_end, std::string::npos) << screen;
  std::string path = screen.substr(path_start, path_end - path_start);
  if (path.rfind("...", 0) == 0) path.erase(0, 3);
  EXPECT_TRUE(report.ends_with(path)) << path;
  EXPECT_GT(path.size(), batch_test::kSep.size() + 20) << path;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const auto byte = static_cast<unsigned char>(screen[i]);
    EXPECT_TRUE(byte >= 0x20 || byte == '\r' || byte == '\n') << "a control character at " << i << ": " << screen;
    EXPECT_NE(byte, 0x7F) << screen;
    EXPECT_FALSE(byte == 0xC2 && i + 1 < screen.size() && static_cast<unsigned char>(screen[i + 1]) <= 0x9F)
        << "a C1 control at " << i << ": " << screen;
  }
  // What the terminal draws between two carriage returns fits in its width.
  std::size_t start = 0;
  for (std::size_t end; (end = screen.find_first_of("\r\n", start)) != std::string::npos; start = end + 1) {
    EXPECT_LT(end - start, batch::StderrColumns()) << screen.substr(start, end - start);
  }
}

}  // namespace
