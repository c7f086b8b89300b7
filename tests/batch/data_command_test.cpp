#include "batch/data_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "batch/service_command.h"
#include "batch/watch_command.h"
#include "pipeline/conversion_pipeline.h"
#include "platform/console/printed_text.h"
#include "tests/support/report_files.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/file_error_line.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using batch_test::kSep;
using batch_test::Put;
using test_support::TempDir;

struct Run {
  int status;
  std::string out;
  std::string err;
};

Run RunData(const std::vector<std::string>& args, bool progress = false) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = batch::RunDataCommand(args, out, err, progress);
  return {status, out.str(), err.str()};
}

std::string Good() { return report_builder::TypicalReport(2); }

TEST(DataCommand, ConvertsFilesAndFoldersInSortedPathOrder) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "out");
  // Reports that are not valid name themselves in the message lines, in order.
  for (const char* report : {"seq/B.D/epatemp.txt", "seq/A.D/EPATEMP.TXT", "seq/A-1.D/epatemp.txt",
                             "seq/A.D/sub/epatemp.txt", "seq/A.D/notes.txt"}) {
    Put(dir, report, "not a report\n");
  }
  Put(dir, "single/G.D/epatemp.txt", Good());
  const std::string seq = dir.File("seq");
  const auto run = RunData({"--dest", dir.File("out"), dir.File("single/G.D/epatemp.txt"), seq});
  EXPECT_EQ(run.status, 1);
  // The folder walk joins names with the platform's separator.
  const std::string& sep = kSep;
  // A.D/sub takes its data file's name from A.D, as the window would.
  const std::string sub = seq + sep + "A.D" + sep + "sub" + sep + "epatemp.txt";
  const std::string expected = "Message: File: " + seq + sep + "A-1.D" + sep + "epatemp.txt not valid\n" +  //
                               "Message: File: " + seq + sep + "A.D" + sep + "EPATEMP.TXT not valid\n" +   //
                               "Message: File: " + sub + " not valid\n" +                                   //
                               "Message: File: " + sub + " replaces the data file " + dir.File("out") + sep +
                               "A.txt written from " + seq + sep + "A.D" + sep + "EPATEMP.TXT\n" +
                               "Message: File: " + seq + sep + "B.D" + sep + "epatemp.txt not valid\n";
  EXPECT_EQ(run.err, expected);
  EXPECT_EQ(test_support::ReadBytes(dir.File("out/G.txt")).substr(0, 25), "DATA FILE - Version 4.0\r\n");
  for (const char* name : {"A-1.txt", "A.txt", "B.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "out" / name)) << name;
  }
}

TEST(DataCommand, ExitsZeroOnlyWithoutMessages) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "out");
  Put(dir, "G.D/epatemp.txt", Good());
  const std::string good = dir.File("G.D/epatemp.txt");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"--dest", dir.File("out"), good}, 0, ""},
      {{"--dest", dir.File("out") + "/", good}, 0, ""},
      {{"--dest=" + dir.File("out"), good}, 0, ""},
      {{"--dest", dir.File("out"), "--", good}, 0, ""},
      {{"--dest", dir.File("out"), dir.File("missing/epatemp.txt")}, 1,
       test_support::FileErrorLine(dir.File("missing/epatemp.txt"), test_support::NoSuchFolderReason())},
      // A destination that does not exist is made, with its parents.
      {{"--dest", dir.File("new/folder"), good}, 0, ""},
      // The same report twice: the second data file replaces the first.
      {{"--dest", dir.File("out"), good, good}, 1,
       "Message: File: " + good + " replaces the data file " + dir.File("out") + kSep + "G.txt written from " + good +
           "\n"},
  };
  for (const auto& c : cases) {
    const auto run = RunData(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.back();
    EXPECT_EQ(run.err, c.err) << c.args.back();
  }
}

TEST(DataCommand, NeverWritesOverTheReportItself) {
  struct Case {
    const char* name;
    std::string report;     // relative to the folder
    std::string dest;
    std::string data_file;  // in dest
    std::string link;       // what the data file is a link to, if it is one (relative to the folder)
    std::string reason;
  };
  const Case cases[] = {
      // A report whose data file name is its own.
      {"by name", "X/X.txt", "X", "X.txt", "", "it is the report itself"},
#if !defined(_WIN32)
      {"through a link", "in/L.D/epatemp.txt", "out", "L.txt", "in/L.D/epatemp.txt", "it is the report itself"},
      // Nor into another report.
      {"through a link to another report", "in/A0309002.D/epatemp.txt", "out", "A0309002.txt",
       "in/A0309001.D/epatemp.txt", "a report has that name"},
#endif
  };
  for (const Case& c : cases) {
    TempDir dir;
    Put(dir, c.report, Good());
    if (!c.link.empty() && c.link != c.report) Put(dir, c.link, "the other report\n");
    std::filesystem::create_directories(dir.Path() / c.dest);
    const std::string target = dir.File(c.dest) + kSep + c.data_file;
    if (!c.link.empty()) std::filesystem::create_symlink(dir.File(c.link), target);
    const auto before = test_support::Snapshot(dir.Path().string());
    const auto run = RunData({"--dest", dir.File(c.dest), dir.File(c.report)});
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, test_support::FileErrorLine(target, c.reason))
        << c.name;
    EXPECT_EQ(test_support::Snapshot(dir.Path().string()), before) << c.name;
    EXPECT_EQ(std::filesystem::is_symlink(target), !c.link.empty()) << c.name;
  }
}

// A --log that is a file the conversion reads or writes, also through a
// link, is a usage error for every command that converts, told before
// anything is converted; a log anywhere else is written.
TEST(DataCommand, TheLogNeverGoesIntoAFileTheConversionReadsOrWrites) {
  struct Case {
    const char* log;   // relative to the folder
    const char* link;  // what the log is a link to, if it is one
    const char* reason;  // after "cannot be used: "; empty where the log may go there
  };
  const std::string report = "root/S/X1.D/epatemp.txt";
  const Case cases[] = {
      {"root/S/X1.D/epatemp.txt", "", "it is a report (epatemp.txt)"},
      {"root/S/X2.D/EPATEMP.TXT", "", "it is a report (epatemp.txt)"},
      {"out/X1.txt", "", "it is a data file's name in the destination "},
      {"out/New.TXT", "", "it is a data file's name in the destination "},
      {"methods/All.m/8261dir/lib8261.ini", "", "it is a method library (lib8261.ini)"},
#if !defined(_WIN32)
      {"log.jsonl", "root/S/X1.D/epatemp.txt", "it leads to "},
      {"log.jsonl", "out/X9.txt", "it leads to "},
#endif
      {"out/conversions.jsonl", "", ""},
      {"root/S/notes.txt", "", ""},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"data"}, {"watch", "--once", "--settle", "0"}, {"service", "run"}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& command : commands) {
      const std::string label = command.front() + " --log " + c.log + (*c.link != '\0' ? " -> " : "") + c.link;
      if (command.front() == "service" && *c.reason == '\0') continue;  // it would run until stopped
      TempDir dir;
      Put(dir, report, Good());
      std::filesystem::create_directories(dir.Path() / "methods/All.m/8261dir");
      std::filesystem::create_directories(dir.Path() / "out");
      if (*c.link != '\0') std::filesystem::create_symlink(dir.File(c.link), dir.File(c.log));
      std::vector<std::string> args(command.begin() + 1, command.end());
      args.insert(args.end(), {"--log", dir.File(c.log), "--dest", dir.File("out"), dir.File("root")});
      std::ostringstream out;
      std::ostringstream err;
      std::istringstream in;
      const int status = command.front() == "data"    ? batch::RunDataCommand(args, out, err, false)
                         : command.front() == "watch" ? batch::RunWatchCommand(args, out, err, false)
                                                      : [&] {
                                                          args.insert(args.begin(), "run");
                                                          return batch::RunServiceCommand(args, in, out, err);
                                                        }();
      if (*c.reason == '\0') {
        EXPECT_EQ(status, 0) << label << ": " << err.str();
        EXPECT_NE(test_support::ReadBytes(dir.File(c.log)).find("\"outcome\":\"written\""), std::string::npos)
            << label;
        continue;
      }
      EXPECT_EQ(status, 2) << label;
      const std::string start = "corvane-convert: --log " + dir.File(c.log) + " cannot be used: " + c.reason;
      EXPECT_EQ(err.str().rfind(start, 0), 0u) << label << ": " << err.str();
      EXPECT_NE(err.str().find("; the log must be a file the conversion neither reads nor writes\n"),
                std::string::npos)
          << label << ": " << err.str();
      EXPECT_EQ(test_support::ReadBytes(dir.File(report)), Good()) << label;
      EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "out")) << label;
    }
  }
  // A report given by its own path, whatever its name, is one too.
  TempDir dir;
  Put(dir, "mine.txt", Good());
  const auto run = RunData({"--log", dir.File("mine.txt"), "--dest", dir.File("out"), dir.File("mine.txt")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot be used: it is a report given to convert;"), std::string::npos) << run.err;
  EXPECT_EQ(test_support::ReadBytes(dir.File("mine.txt")), Good());
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
}

TEST(DataCommand, RejectsAWrongCommandLineWithoutConverting) {
  TempDir dir;
  Put(dir, "G.D/epatemp.txt", Good());
  const std::string good = dir.File("G.D/epatemp.txt");
  const std::vector<std::vector<std::string>> wrong = {
      {good}, {"--dest"}, {"--dest", dir.File("out")}, {"--dest", "", good}, {"--frobnicate", "--dest", ".", good},
      // Which of two was meant cannot be told.
      {"--dest", dir.File("a"), "--dest=" + dir.File("b"), good}, {"--jobs", "2", "--jobs", "3", "--dest", ".", good},
  };
  for (const auto& args : wrong) {
    const auto run = RunData(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("corvane-convert: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "G.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a"));
  }
  EXPECT_EQ(RunData({"--dest", "a", "--dest", "b", good}).err,
            "corvane-convert: --dest is given twice\nTry 'corvane-convert --help'.\n");
  const auto help = RunData({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: corvane-convert data --dest DIR [--jobs N] [--changed] [--log FILE] [--] PATH..."), std::string::npos);
  for (const char* option : {"--dest DIR", "--jobs N", "--changed", "--log FILE", "--  ", "--help"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

TEST(DataCommand, SaysWhatIsWrongWithWhatItWasGiven) {
  TempDir dir;
  Put(dir, "G.D/epatemp.txt", Good());
  std::filesystem::create_directories(dir.Path() / "empty/sub");
  // A folder without a report is most likely a typo or the wrong folder.
  const auto run = RunData({"--dest", dir.File("out"), dir.File("empty"), dir.File("G.D")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Message: no report (epatemp.txt) found under " + dir.File("empty") + "\n");
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "out" / "G.txt"));
#if !defined(_WIN32)
  // A destination that is a link to a folder not there (a share not
  // mounted) is not made: the line says where it leads.
  std::filesystem::create_directory_symlink(dir.File("share/out"), dir.File("link"));
  const auto linked = RunData({"--dest", dir.File("link"), dir.File("G.D")});
  EXPECT_EQ(linked.status, 2);
  EXPECT_EQ(linked.err, "corvane-convert: cannot write data files into " + dir.File("link") + ": it is a link to " +
                            dir.File("share/out") + ", which does not exist\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "share"));
#endif
}

TEST(DataCommand, ShowsProgressAndASummaryOnlyWhenAskedTo) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "out");
  Put(dir, "G.D/epatemp.txt", Good());
  Put(dir, "N.D/epatemp.txt", "not a report\n");
  const std::vector<std::string> args{"--dest", dir.File("out"), dir.File("G.D/epatemp.txt"),
                                      dir.File("N.D/epatemp.txt")};
  const auto quiet = RunData(args, false);
  const auto chatty = RunData(args, true);
  EXPECT_EQ(quiet.err, "Message: File: " + dir.File("N.D/epatemp.txt") + " not valid\n");
  EXPECT_NE(chatty.err.find("[1] " + dir.File("G.D/epatemp.txt") + "\n"), std::string::npos);
  EXPECT_NE(chatty.err.find("2 reports: 2 data files written, 1 with notices, 0 wrote nothing\n"), std::string::npos);
}

}  // namespace

namespace {

TEST(DataCommand, GivesTheSameResultsOnAnyNumberOfThreads) {
  TempDir dir;
  // Reports that write the same data file (S0 to S4 in every run folder), some
  // not valid, some cut off, some too long; the later report's file must win.
  for (const auto& [report, bytes] : batch_test::MixedTree(6, 8, 5)) Put(dir, report, bytes);
  // A data folder named epatemp.D would give a data file named as a report.
  Put(dir, "tree/run2/epatemp.D/epatemp.txt", report_builder::TypicalReport(2));
  std::string baseline_err;
  std::map<std::string, std::string> baseline_files;
  for (const char* jobs : {"1", "2", "8"}) {
    const std::string out = dir.File(std::string("out") + jobs);
    std::filesystem::create_directory(out);
    auto run = RunData({"--jobs", jobs, "--dest", out, dir.File("tree"), dir.File("missing/epatemp.txt")});
    EXPECT_EQ(run.status, 1);
    // The lines name the destination, which differs from run to run.
    run.err = batch_test::Replaced(run.err, out, "OUT");
    const auto files = test_support::Snapshot(out);
    if (baseline_err.empty()) {
      baseline_err = run.err;
      baseline_files = files;
      continue;
    }
    EXPECT_EQ(run.err, baseline_err) << jobs << " threads";
    EXPECT_EQ(files, baseline_files) << jobs << " threads";
  }
  EXPECT_EQ(baseline_files.size(), 8u);
  EXPECT_NE(baseline_err.find("OUT" + kSep + "epatemp.txt: a report has that name\n"), std::string::npos);
  EXPECT_EQ(RunData({"--jobs", "0", "--dest", ".", "x"}).status, 2);
  EXPECT_EQ(RunData({"--jobs", "many", "--dest", ".", "x"}).status, 2);
}

}  // namespace

namespace {

// Whether a data file replaces one written earlier in the run is decided by
// the file on disk: two data folders whose names differ only in case give
// two files and no line where names keep their case (Linux), one file and
// the line where they do not (Windows). At any number of threads, and across
// the groups data files are named in.
TEST(DataCommand, TellsAReplacedDataFileByTheFileItReplaces) {
  TempDir dir;
  Put(dir, "up/S1.D/epatemp.txt", Good());
  Put(dir, "low/s1.D/epatemp.txt", Good());
  // More reports than one group holds, each of its own name, between them.
  const int between = static_cast<int>(batch::kGroupFiles) + 50;
  for (int i = 0; i < between; ++i) Put(dir, "mid/M" + std::to_string(i) + ".D/epatemp.txt", Good());
  for (const char* jobs : {"1", "4"}) {
    const std::string out = dir.File(std::string("out") + jobs);
    const auto run = RunData({"--jobs", jobs, "--dest", out, dir.File("up"), dir.File("mid"), dir.File("low")});
    const auto files = test_support::Snapshot(out);
    const bool two_files = files.count("S1.txt") == 1 && files.count("s1.txt") == 1;
#if !defined(_WIN32)
    EXPECT_TRUE(two_files) << jobs;
#endif
    const std::string line = "Message: File: " + dir.File("low/s1.D/epatemp.txt") + " replaces the data file " +
                             out + kSep + "s1.txt written from " + dir.File("up/S1.D/epatemp.txt") + "\n";
    EXPECT_EQ(run.err, two_files ? "" : line) << jobs;
    EXPECT_EQ(run.status, two_files ? 0 : 1) << jobs;
    EXPECT_EQ(files.size(), static_cast<std::size_t>(between) + (two_files ? 2 : 1)) << jobs;
  }
}

}  // namespace

namespace {

// On a terminal every byte of a control character is shown as \xHH: C0 and
// DEL, the C1 controls as UTF-8 and as single bytes (which a terminal not set
// to UTF-8 takes as C1); the rest of UTF-8, and bytes of no character beyond
// C1, stay as they are.
TEST(PrintedText, EscapesEveryControlCharacterOnATerminal) {
  struct Case {
    std::string text;
    std::string printed;
  };
  const Case cases[] = {
      {"plain/K\xc3\xb6ln \xe6\x97\xa5\xf0\x9f\x98\x80", "plain/K\xc3\xb6ln \xe6\x97\xa5\xf0\x9f\x98\x80"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b[2J\a\x1b]0;title\x07\x7f\x1f ~", "\\x1B[2J\\x07\\x1B]0;title\\x07\\x7F\\x1F ~"},
      {"\xc2\x9b" "31m\xc2\x80\xc2\x9f\xc2\xa0\xc2\xbf", "\\xC2\\x9B31m\\xC2\\x80\\xC2\\x9F\xc2\xa0\xc2\xbf"},
      // U+0100 and U+2080 hold 0x80 as a later byte: not a control.
      {"\xc4\x80\xe2\x82\x80", "\xc4\x80\xe2\x82\x80"},
      // Bytes of no character: C1 escaped, others kept; a cut sequence
      // does not swallow the control after it.
      {"\x9b" "1m\x80\xa0\xfc", "\\x9B1m\\x80\xa0\xfc"},
      {"\xc2", "\xc2"},
      {"\xc2\x1b", "\xc2\\x1B"},
      {"\xe2\x82\x1b", "\xe2\\x82\\x1B"},
      {"\xe0\x82\x9b", "\xe0\\x82\\x9B"},        // overlong
      {"\xed\xa0\x80", "\xed\xa0\\x80"},          // a surrogate
      {"\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
  };
  platform::EscapeControlCharacters(true);
  for (const Case& c : cases) {
    EXPECT_EQ(platform::PrintedText(c.text), c.printed) << ::testing::PrintToString(c.text);
  }
  platform::EscapeControlCharacters(false);
  for (const Case& c : cases) EXPECT_EQ(platform::PrintedText(c.text), c.text);
}

#if !defined(_WIN32)  // Windows names hold no control characters
// On a terminal a name's control characters are shown, never obeyed; to a
// pipe or a file the lines carry the name as it is.
TEST(DataCommand, ShowsControlCharactersOfNamesOnATerminal) {
  TempDir dir;
  Put(dir, "esc\x1b[31mred\x07.D/epatemp.txt", "not a report\n");
  const std::string report = dir.File("esc\x1b[31mred\x07.D/epatemp.txt");
  const std::vector<std::string> args = {"--dest", dir.File("out"), report};
  EXPECT_EQ(RunData(args).err, "Message: File: " + report + " not valid\n");
  platform::EscapeControlCharacters(true);
  const auto shown = RunData(args, true);
  platform::EscapeControlCharacters(false);
  const std::string escaped = dir.File("esc\\x1B[31mred\\x07.D/epatemp.txt");
  EXPECT_NE(shown.err.find("[1] " + escaped + "\n"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("Message: File: " + escaped + " not valid\n"), std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.find('\x1b'), std::string::npos);
}
#endif

}  // namespace
