/*
 * Runs ConvertReportFile on reports written to a temporary folder, then compares the data file
 * byte for byte and the messages that the headless backend recorded. A Conversion holds the
 * folder, one record and one message list: a test adds a report, converts it and reads the result
 * by the name of its data folder, so S.D gives S.txt. Record and messages live through all
 * conversions of one object. Tests of what carries over therefore reuse an object, while the table
 * tests make a new one for each case.
 */
#include "data_conv/convert_report_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "common/messages.h"
#include "platform/headless/headless_backend.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::ShownMessage;
using report_builder::Header;
using report_builder::kEndMarker;
using report_builder::Row;

// What the header part looks like when the report supplies none of its values: the version line,
// then date, data file, sample and a fifth value, each left as an empty line.
const std::string kFiveEmptyHeaderLines = "DATA FILE - Version 4.0\r\n\r\n\r\n\r\n\r\n";

// Lines joined with CR LF after each; `last_break` false leaves the last bare.
std::string Lines(const std::vector<std::string>& lines, bool last_break = true) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || last_break) text += "\r\n";
  }
  return text;
}

std::vector<std::string> Blank(int count) { return std::vector<std::string>(static_cast<std::size_t>(count), ""); }

// Lets a report be written as a sum of its parts. Both operands are std types, so
// argument-dependent lookup does not find this operator; it has to be visible where it is used.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Rows first to last, both included. The number goes into the name and the last value, so a row
// that is lost, repeated or out of order shows in the output.
std::vector<std::string> Rows(int first, int last) {
  std::vector<std::string> rows;
  for (int n = first; n <= last; ++n) rows.push_back(Row(n, "C" + std::to_string(n), "1.00", "50", std::to_string(n)));
  return rows;
}

// What Rows(first, last) must become: name, last value and the 1.00, parted by tabs. Row 3 gives
// C3, 3 and 1.00; the 50 does not reach the data file.
std::string RowOutput(int first, int last) {
  std::string out;
  for (int n = first; n <= last; ++n) out += "C" + std::to_string(n) + "\t" + std::to_string(n) + "\t1.00\r\n";
  return out;
}

// A destination folder and reports in data folders beside it.
class Conversion {
 public:
  // The destination has to exist beforehand: a conversion into a missing folder ends in a
  // FileError, as one of the failure cases checks.
  Conversion() { std::filesystem::create_directory(dir_.Path() / "out"); }

  // The last part of data_folder decides the name of the output file, while the report itself is
  // called epatemp.txt in every folder. Nested folders such as run1/S.D are created as needed; a
  // second report for the same folder replaces the first.
  std::string AddReport(const std::string& data_folder, const std::string& bytes) {
    std::filesystem::create_directories(dir_.Path() / data_folder);
    const std::string path = dir_.File(data_folder + "/epatemp.txt");
    test_support::WriteBytes(path, bytes);
    return path;
  }

  // Sets up the record as for a run with a single input, in slot 1. Nothing else in the record is
  // reset here, so a second call meets whatever the first one left behind.
  void Convert(const std::string& path, const std::string& destination = "") {
    record_->DestinationFolder = destination.empty() ? Destination() : destination;
    record_->InputFiles[1] = path;
    record_->CurrentFile = 1;
    data_conv::ConvertReportFile(*record_, path, ui_);
  }

  std::string Destination() const { return dir_.File("out") + "/"; }
  std::string Output(const std::string& name) const { return test_support::ReadBytes(dir_.File("out/" + name)); }
  bool OutputExists(const std::string& name) const { return std::filesystem::exists(dir_.File("out/" + name)); }
  std::vector<ShownMessage>& Messages() { return ui_.messages; }
  data_conv::DataConvRecord& Record() { return *record_; }
  const test_support::TempDir& Dir() const { return dir_; }

 private:
  test_support::TempDir dir_;
  std::unique_ptr<data_conv::DataConvRecord> record_ = std::make_unique<data_conv::DataConvRecord>();
  platform::HeadlessBackend ui_;
};

// The expected messages are compared whole, with text, caption and buttons. The path in them is
// that of the report, not of the data file.
ShownMessage NotValid(const std::string& path) { return {"File:\n" + path + "\nnot valid", "Message", platform::MB_OK}; }
ShownMessage EndOfFile(const std::string& path) {
  return {"End of file:\n" + path + "\nreached before expected", "Message", platform::MB_OK};
}
ShownMessage TooManyRows(const std::string& path) {
  return {"File:\n" + path + "\nhas more than 149 compounds; only the first 149 were converted", "Message",
          platform::MB_OK};
}
// The one expected message here with a Cancel button.
const ShownMessage kFileError{std::string(common::kFileErrorText), "FileError", platform::MB_OKCANCEL};

// The full path in the third output line comes from the report's own header; the output's name
// comes from the folder the report lies in.
TEST(ConvertReportFile, WritesATypicalReportByteForByte) {
  Conversion conversion;
  conversion.Convert(conversion.AddReport("A0309001.D", report_builder::TypicalReport(3)));
  EXPECT_TRUE(conversion.Messages().empty());
  EXPECT_EQ(conversion.Output("A0309001.txt"),
            "DATA FILE - Version 4.0\r\n"
            "3/9/2006 10:15\r\n"
            "C:\\HPCHEM\\1\\DATA\\0309A\\A0309001.D\r\n"
            "CCV 20 PPB\r\n"
            "NA\r\n"
            "COMPOUND\r\n"
            "Toluene\t801\t1.91\r\n"
            "Methyl tert-butyl ether\t802\t2.91\r\n"
            "Chlorobenzene\t803\t3.91\r\n");
}

// Which messages a report gives and what its data file then holds.
struct Shape {
  const char* name;
  std::string report;
  std::string output;  // the data file; empty header lines unless stated
  // At most one notice per shape. With kNotValid the data file ends after the header lines; with
  // kEndOfFile it also has the COMPOUND line and the rows read before the report ended.
  enum Notice { kNone, kNotValid, kEndOfFile } notice;
};

TEST(ConvertReportFile, FollowsTheReportsShape) {
  const std::string dfile = Header("Data File :", "X.D");
  const std::string header_x = "DATA FILE - Version 4.0\r\n\r\nX.D\r\n\r\n\r\n";
  const Shape shapes[] = {
      {"first row on line 50", Lines(Blank(49) + Rows(1, 2) + std::vector{kEndMarker}),
       kFiveEmptyHeaderLines + "COMPOUND\r\n" + RowOutput(1, 2), Shape::kNone},
      {"first row on line 51", Lines(Blank(49) + std::vector{dfile} + Rows(1, 2) + std::vector{kEndMarker}), header_x,
       Shape::kNotValid},
      {"empty report", "", kFiveEmptyHeaderLines, Shape::kNotValid},
      {"no first row in a short report", Lines({dfile, "no table"}), header_x, Shape::kNotValid},
      {"a long header line counts twice", Lines(std::vector{std::string(150, 'x')} + Blank(48) + Rows(1, 1)),
       kFiveEmptyHeaderLines, Shape::kNotValid},
      {"end marker without a line break", Lines(std::vector{dfile} + Rows(1, 2) + std::vector{kEndMarker}, false),
       header_x + "COMPOUND\r\n" + RowOutput(1, 2), Shape::kNone},
      {"ends after some rows", Lines(std::vector{dfile} + Rows(1, 3)), header_x + "COMPOUND\r\n" + RowOutput(1, 3),
       Shape::kEndOfFile},
      {"ends on a row without a line break", Lines(std::vector{dfile} + Rows(1, 3), false),
       header_x + "COMPOUND\r\n" + RowOutput(1, 3), Shape::kEndOfFile},
      {"ends right after the first row", Lines(std::vector{dfile} + Rows(1, 1), false), header_x + "COMPOUND\r\n" + RowOutput(1, 1),
       Shape::kEndOfFile},
      {"lines without a parenthesis are not rows",
       Lines(Rows(1, 1) + std::vector<std::string>{"", "      Internal Standards", "      m = manual integration"} + Rows(2, 2) +
             Blank(1) + std::vector{kEndMarker}),
       kFiveEmptyHeaderLines + "COMPOUND\r\n" + RowOutput(1, 2), Shape::kNone},
      {"a first row without a parenthesis gives no row",
       Lines(std::vector<std::string>{"     1 Target Compounds"} + Rows(2, 3) + std::vector{kEndMarker}),
       kFiveEmptyHeaderLines + "COMPOUND\r\n" + RowOutput(2, 3), Shape::kNone},
      {"149 rows", Lines(Rows(1, 149) + std::vector{kEndMarker}),
       kFiveEmptyHeaderLines + "COMPOUND\r\n" + RowOutput(1, 149), Shape::kNone},
      {"percent signs and NUL bytes are written unchanged",
       Lines(std::vector{Header("Sample    :", std::string("50% a\0b", 7))} + Rows(1, 1) + std::vector{kEndMarker}),
       "DATA FILE - Version 4.0\r\n\r\n\r\n" + std::string("50% a\0b", 7) + "\r\nNA\r\n" + "COMPOUND\r\n" + RowOutput(1, 1),
       Shape::kNone},
  };
  for (const auto& shape : shapes) {
    // A new object for each shape, so that neither messages nor rows of the one before can reach
    // this comparison.
    Conversion conversion;
    const std::string path = conversion.AddReport("S.D", shape.report);
    conversion.Convert(path);
    std::vector<ShownMessage> expected;
    if (shape.notice == Shape::kNotValid) expected.push_back(NotValid(path));
    if (shape.notice == Shape::kEndOfFile) expected.push_back(EndOfFile(path));
    EXPECT_EQ(conversion.Messages(), expected) << shape.name;
    EXPECT_EQ(conversion.Output("S.txt"), shape.output) << shape.name;
  }
}

TEST(ConvertReportFile, ConvertsTheFirst149RowsOfALongerTableAndSaysSo) {
  struct Case {
    const char* name;
    bool end_marker;
  };
  for (const Case c : {Case{"with end marker", true}, Case{"without end marker", false}}) {
    Conversion conversion;
    auto lines = Rows(1, 160);
    if (c.end_marker) lines.push_back(kEndMarker);
    const std::string path = conversion.AddReport("L.D", Lines(lines));
    conversion.Convert(path);
    // The order matters: the notice about the rows comes before the one about the end. Since a
    // missing end marker is still reported after 160 rows, the table is read on past row 149,
    // although nothing more of it is written.
    std::vector<ShownMessage> expected{TooManyRows(path)};
    if (!c.end_marker) expected.push_back(EndOfFile(path));
    EXPECT_EQ(conversion.Messages(), expected) << c.name;
    EXPECT_EQ(conversion.Output("L.txt"), kFiveEmptyHeaderLines + "COMPOUND\r\n" + RowOutput(1, 149)) << c.name;
  }
}

TEST(ConvertReportFile, ACutOffReportWritesItsOwnRowsOnlyAfterALongerOne) {
  // One object for all three reports, on purpose: A.D leaves five rows in the shared record, and
  // B.D, cut off after two, must not bring rows 3 to 5 back.
  Conversion conversion;
  conversion.Convert(conversion.AddReport("A.D", Lines(Rows(1, 5) + std::vector{kEndMarker})));
  conversion.Convert(conversion.AddReport("B.D", Lines(Rows(1, 2))));
  EXPECT_EQ(conversion.Output("B.txt"), kFiveEmptyHeaderLines + "COMPOUND\r\n" + RowOutput(1, 2));
  // A report that is not valid writes the header lines only, whatever came before.
  conversion.Convert(conversion.AddReport("C.D", "nothing here\r\n"));
  EXPECT_EQ(conversion.Output("C.txt"), kFiveEmptyHeaderLines);
}

TEST(ConvertReportFile, TheLaterOfTwoReportsWithTheSameDataFolderNameWins) {
  Conversion conversion;
  conversion.Convert(conversion.AddReport("run1/S.D", Lines(Rows(1, 1) + std::vector{kEndMarker})));
  // Only the last folder name counts, so run1/S.D and run2/S.D both write S.txt. Two rows in the
  // second report against one in the first tell which of them is on disk.
  conversion.Convert(conversion.AddReport("run2/S.D", Lines(Rows(1, 2) + std::vector{kEndMarker})));
  EXPECT_EQ(conversion.Output("S.txt"), kFiveEmptyHeaderLines + "COMPOUND\r\n" + RowOutput(1, 2));
}

TEST(ConvertReportFile, AFailureShowsFileErrorAndKeepsWhatIsOnDisk) {
  struct Case {
    const char* name;
    std::string (*arrange)(Conversion&);  // returns the report path
    std::string destination;              // relative to the test folder; empty: the normal one
    // Negative marks a case without a limit. With 10 the write breaks off inside the version line,
    // which is longer than that.
    long long size_limit = -1;            // bytes a file may have while it runs
  };
  const Case cases[] = {
      {"missing report", [](Conversion& c) { return c.Dir().File("gone/S.D/epatemp.txt"); }, ""},
      {"folder as report",
       [](Conversion& c) {
         std::filesystem::create_directories(c.Dir().Path() / "S.D" / "epatemp.txt");
         return c.Dir().File("S.D/epatemp.txt");
       },
       ""},
      {"missing destination", [](Conversion& c) { return c.AddReport("S.D", Lines(Rows(1, 1))); }, "nowhere/"},
      {"output name is a folder",
       [](Conversion& c) {
         std::filesystem::create_directories(c.Dir().Path() / "out" / "T.txt");
         return c.AddReport("T.D", Lines(Rows(1, 1) + std::vector{kEndMarker}));
       },
       ""},
      {"write fails halfway",
       [](Conversion& c) { return c.AddReport("S.D", Lines(Rows(1, 1) + std::vector{kEndMarker})); }, "", 10},
  };
  for (const auto& c : cases) {
    // Where the system cannot limit file sizes the write would succeed, so the case is passed
    // over.
    if (c.size_limit >= 0 && !test_support::FileSizeLimit::Supported()) continue;
    Conversion conversion;
    // The cases that use S.D aim at this very file, so a target cut short or replaced by a partial
    // file would show in the snapshot.
    test_support::WriteBytes(conversion.Dir().File("out/S.txt"), "an earlier good data file");
    const std::string path = c.arrange(conversion);
    // Taken after arrange, which may itself add to the out folder, and before the conversion, so
    // that a difference can only come from the conversion.
    const auto before = test_support::Snapshot(conversion.Dir().File("out"));
    {
      // Lives in a block of its own so that the limit is gone before the checks below.
      test_support::FileSizeLimit limit(c.size_limit);
      conversion.Convert(path, c.destination.empty() ? "" : conversion.Dir().File(c.destination));
    }
    // Only the last message is compared; a notice shown before the failure does not matter here.
    EXPECT_EQ(conversion.Messages().back(), kFileError) << c.name;
    EXPECT_EQ(test_support::Snapshot(conversion.Dir().File("out")), before) << c.name;
    // Whichever step failed, the record must not stay marked as inside a table, since the same
    // record may serve the next report.
    EXPECT_EQ(conversion.Record().InCompoundTable, 0) << c.name;
  }
}

}  // namespace
