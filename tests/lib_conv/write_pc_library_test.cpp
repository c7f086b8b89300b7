/*
 * Checks the text that WritePcLibrary produces, byte for byte, and what it leaves in the record,
 * the message log and the folder. The plain tests fill slots with Put, set CompoundCount
 * themselves and queue the dialog's answer before the call, since the dialog is asked for inside
 * it. The Generate tests let ReadMethodLibrary fill the same record from a file first, so what one
 * run leaves is carried into the next.
 */
#include "lib_conv/write_pc_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"
#include "lib_conv/read_method_library.h"
#include "platform/headless/headless_backend.h"
#include "tests/lib_conv/method_library_text.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lib_conv_test;
using lib_conv::LibraryRecord;
using test_support::ReadBytes;
using test_support::Snapshot;
using test_support::TempDir;
using test_support::WriteBytes;

const std::string kTitle = "COMPOUND LIBRARY\r\n";

// Fills one index of the five parallel arrays and leaves CompoundCount alone. The caller has to
// set the count to one more than the last slot it wants written, so slot 1 needs a count of 2.
void Put(LibraryRecord& record, int slot, const std::string& name, int flag, float a, float b, float c) {
  const auto k = static_cast<std::size_t>(slot);
  record.CompoundNames[k] = name;
  record.SurrogateFlags[k] = static_cast<std::uint8_t>(flag);
  record.ValuesA[k] = a;
  record.ValuesB[k] = b;
  record.ValuesC[k] = c;
}

// Asks through the backend's file dialog, as the window's save dialog does.
lib_conv::AskOutputName AskWith(platform::HeadlessBackend& ui) {
  return [&ui](const std::string& preset) {
    return ui.RunFileDialog({.kind = platform::FileDialogRequest::Kind::Save, .file_name = preset});
  };
}

// Writes the record with `target` as the save dialog's answer.
void WriteTo(LibraryRecord& record, const std::string& target, platform::HeadlessBackend& ui) {
  ui.QueueDialogAnswer(target);
  lib_conv::WritePcLibrary(record, AskWith(ui), ui);
}

// An entry line from its 11 columns.
std::string Entry(const std::vector<std::string>& columns) {
  std::string line;
  // The tab goes before each column but the first, so an empty name gives a line that starts with
  // a tab and keeps its 11 columns.
  for (std::size_t i = 0; i < columns.size(); ++i) line += (i == 0 ? "" : "\t") + columns[i];
  return line + "\r\n";
}

TEST(WritePcLibrary, WritesTheTitleAndOneEntryLinePerSlot) {
  TempDir dir;
  auto record = std::make_unique<LibraryRecord>();
  Put(*record, 1, "Toluene", 0, 12.25f, 3.5f, 100.0f);
  record->CompoundCount = 2;
  platform::HeadlessBackend ui;
  WriteTo(*record, dir.File("out.txt"), ui);
  EXPECT_TRUE(ui.messages.empty());
  // The columns do not follow Put's argument order: b = 3.5 comes third, a = 12.25 fourth and c =
  // 100 seventh. The text is spelled out without Entry, so a mistake in that helper would show
  // here.
  EXPECT_EQ(ReadBytes(dir.File("out.txt")),
            "COMPOUND LIBRARY\r\n"
            "Toluene\tanalyte\t 3.50\t12.25\t999.00\t999.00\t100.00\t99.00\t99.00\t99.00\t99.00\r\n");
}

TEST(WritePcLibrary, WritesSlotsOneToBelowTheCount) {
  struct Case {
    int count;
    int lines;  // entry lines: slots 1 to lines
  };
  // The count is an exclusive upper bound and slot 0 is not written: 4 gives slots 1, 2 and 3,
  // while 1, 0 and -1 give the title alone.
  const Case cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {4, 3}, {150, 149}};
  for (const auto& c : cases) {
    TempDir dir;
    auto record = std::make_unique<LibraryRecord>();
    // Fills slot 0 and the slots past the count too, so a loop that starts too early or runs too
    // far puts an extra name such as N0 in the output.
    for (int k = 0; k < lib_conv::kLibrarySlots; ++k) Put(*record, k, "N" + std::to_string(k), 0, 1.0f, 2.0f, 3.0f);
    record->CompoundCount = c.count;
    platform::HeadlessBackend ui;
    WriteTo(*record, dir.File("out.txt"), ui);
    std::string expected = kTitle;
    for (int k = 1; k <= c.lines; ++k) {
      expected += Entry({"N" + std::to_string(k), "analyte", " 2.00", "1.00", "999.00", "999.00", " 3.00", "99.00",
                         "99.00", "99.00", "99.00"});
    }
    EXPECT_EQ(ReadBytes(dir.File("out.txt")), expected) << c.count;
  }
}

TEST(WritePcLibrary, FormatsTheColumns) {
  struct Case {
    const char* name;
    std::string compound;
    int flag;
    float a, b, c;
    std::vector<std::string> columns;
  };
  // The third and seventh columns are padded on the left to five characters, the fourth is not:
  // 0.615 gives " 0.62" in the third but "0.62" in the fourth. The padding applies to the rounded
  // text, so 9.996 becomes 10.00 and needs no blank, and the minus sign of -2.00 fills the fifth
  // place. 0.615f is about 0.61500001, which is why it rounds up.
  const Case cases[] = {
      {"surrogate", "Toluene-d8", 1, 12.25f, 3.5f, 100.0f,
       {"Toluene-d8", "surrogate", " 3.50", "12.25", "999.00", "999.00", "100.00", "99.00", "99.00", "99.00", "99.00"}},
      {"empty name", "", 0, 3.5f, 0.0f, 0.0f,
       {"", "analyte", " 0.00", "3.50", "999.00", "999.00", " 0.00", "99.00", "99.00", "99.00", "99.00"}},
      {"9.996 rounds up to 10.00 without a blank", "X", 0, 9.996f, 9.996f, 9.996f,
       {"X", "analyte", "10.00", "10.00", "999.00", "999.00", "10.00", "99.00", "99.00", "99.00", "99.00"}},
      {"9.994 keeps its blank", "X", 0, 9.994f, 9.994f, 9.994f,
       {"X", "analyte", " 9.99", "9.99", "999.00", "999.00", " 9.99", "99.00", "99.00", "99.00", "99.00"}},
      {"negative values", "X", 0, -2.0f, -2.0f, -0.5f,
       {"X", "analyte", "-2.00", "-2.00", "999.00", "999.00", "-0.50", "99.00", "99.00", "99.00", "99.00"}},
      {"0.615 as a single is above 0.615", "X", 0, 0.615f, 0.615f, 0.615f,
       {"X", "analyte", " 0.62", "0.62", "999.00", "999.00", " 0.62", "99.00", "99.00", "99.00", "99.00"}},
      {"wide values are not cut", " Ethyl benzene", 0, 1.0f, 1234.5f, 100000.0f,
       {" Ethyl benzene", "analyte", "1234.50", "1.00", "999.00", "999.00", "100000.00", "99.00", "99.00", "99.00",
        "99.00"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto record = std::make_unique<LibraryRecord>();
    Put(*record, 1, c.compound, c.flag, c.a, c.b, c.c);
    record->CompoundCount = 2;
    platform::HeadlessBackend ui;
    WriteTo(*record, dir.File("out.txt"), ui);
    EXPECT_EQ(ReadBytes(dir.File("out.txt")), kTitle + Entry(c.columns)) << c.name;
  }
}

TEST(WritePcLibrary, OffersTheDefaultNameAndKeepsTheLibraryPath) {
  TempDir dir;
  auto record = std::make_unique<LibraryRecord>();
  // The default name drops the last two parts of this path and turns All.m into All.txt. Only the
  // string matters, as the test creates no such file.
  record->LibraryPath = "HPchem\\1\\Methods\\All.m\\8261dir\\lib8261.ini";
  platform::HeadlessBackend ui;
  WriteTo(*record, dir.File("out.txt"), ui);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].file_name, "HPchem\\1\\Methods\\All.txt");
  EXPECT_EQ(record->LibraryPath, "HPchem\\1\\Methods\\All.m\\8261dir\\lib8261.ini");
  EXPECT_EQ(record->PathWork, record->LibraryPath);
  EXPECT_EQ(record->DefaultLibraryName, "HPchem\\1\\Methods\\All.txt");
}

TEST(WritePcLibrary, CancellingTheDialogWritesNothing) {
  TempDir dir;
  auto record = std::make_unique<LibraryRecord>();
  record->LibraryPath = dir.File("All.m/8261dir/lib8261.ini");
  Put(*record, 1, "Toluene", 0, 12.25f, 3.5f, 100.0f);
  record->CompoundCount = 2;
  platform::HeadlessBackend ui;
  ui.QueueDialogAnswer(std::nullopt);
  lib_conv::WritePcLibrary(*record, AskWith(ui), ui);
  EXPECT_EQ(Shown(ui), std::vector<std::string>{"Message|Please correct entry error(s)and try again.(002)|0"});
  EXPECT_TRUE(Snapshot(dir.Path().string()).empty());
  EXPECT_EQ(record->LibraryPath, dir.File("All.m/8261dir/lib8261.ini"));
  EXPECT_EQ(record->DefaultLibraryName, dir.File("All.txt"));
}

TEST(WritePcLibrary, ShowsTheFileErrorBoxAndLeavesFilesAsTheyWereWhenWritingFails) {
  struct Case {
    const char* name;
    void (*arrange)(const TempDir&);
    std::string target;
    long long size_limit = -1;
  };
  // The title with its line end takes 18 bytes, so a limit of 20 is reached just inside the first
  // entry line.
  const Case cases[] = {
      {"missing folder", [](const TempDir&) {}, "nowhere/out.txt"},
      {"target is a folder", [](const TempDir& d) { std::filesystem::create_directory(d.Path() / "sub"); }, "sub"},
      {"write fails halfway", [](const TempDir&) {}, "out.txt", 20},
  };
  for (const auto& c : cases) {
    if (c.size_limit >= 0 && !test_support::FileSizeLimit::Supported()) continue;
    TempDir dir;
    // Each case starts with an old out.txt. For the size limit it is the target itself, so the
    // comparison below shows that a failed write has neither cut nor replaced it.
    WriteBytes(dir.File("out.txt"), "good old library");
    c.arrange(dir);
    const auto before = Snapshot(dir.Path().string());
    auto record = std::make_unique<LibraryRecord>();
    Put(*record, 1, "Toluene", 0, 12.25f, 3.5f, 100.0f);
    record->CompoundCount = 2;
    platform::HeadlessBackend ui;
    {
      test_support::FileSizeLimit limit(c.size_limit);
      WriteTo(*record, dir.File(c.target), ui);
    }
    EXPECT_EQ(Shown(ui), std::vector<std::string>{kFileErrorBox}) << c.name;
    EXPECT_EQ(Snapshot(dir.Path().string()), before) << c.name;
  }
}

// Reading and writing together, as Generate PC Library runs them.
class Generate : public ::testing::Test {
 protected:
  void SetUp() override {
    record_->LibraryPath = dir_.File("lib8261.ini");
    record_->LibrarySelected = 1;
  }
  // Reads and writes with the same record and backend, then returns the bytes written. Nothing is
  // reset here between two calls, so the second one starts from the slots, count and messages of
  // the first.
  std::string Convert(const std::string& output) {
    lib_conv::ReadMethodLibrary(*record_, ui_);
    WriteTo(*record_, dir_.File(output), ui_);
    return ReadBytes(dir_.File(output));
  }

  TempDir dir_;
  std::unique_ptr<LibraryRecord> record_ = std::make_unique<LibraryRecord>();
  platform::HeadlessBackend ui_;
};

// The values of a section move to other columns in the output: 12.25 becomes the fourth, 3.5 the
// third and 100 the seventh, while 'a' or 's' turns into analyte or surrogate.
const std::string kTwoCompounds = Text(Preamble() + Section({"Toluene", "12.25", "3.5", 'a', "100"}) +
                                           Section({"Toluene-d8", "0.615", "2", 's', "50"}),
                                       false);
const std::string kTwoCompoundsOutput =
    kTitle + Entry({"Toluene", "analyte", " 3.50", "12.25", "999.00", "999.00", "100.00", "99.00", "99.00", "99.00",
                    "99.00"}) +
    Entry({"Toluene-d8", "surrogate", " 2.00", "0.62", "999.00", "999.00", "50.00", "99.00", "99.00", "99.00",
           "99.00"});

TEST_F(Generate, WritesTheLastCompoundOfAFileWithoutAFinalLineBreak) {
  WriteBytes(record_->LibraryPath, kTwoCompounds);
  EXPECT_EQ(Convert("out.txt"), kTwoCompoundsOutput);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(Generate, ReadsThePickedFileAgainOnASecondRun) {
  WriteBytes(record_->LibraryPath, kTwoCompounds);
  EXPECT_EQ(Convert("first.txt"), kTwoCompoundsOutput);
  EXPECT_EQ(Convert("second.txt"), kTwoCompoundsOutput);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(record_->LibraryPath, dir_.File("lib8261.ini"));
}

TEST_F(Generate, AfterANotValidFileWritesTheTitleAlone) {
  WriteBytes(record_->LibraryPath, "no marker\n");
  // With a count of 5 the writer would add slots 1 to 4, so getting the title alone shows that the
  // rejected read does not leave the old count standing.
  record_->CompoundCount = 5;
  EXPECT_EQ(Convert("out.txt"), kTitle);
  EXPECT_EQ(Shown(ui_), std::vector<std::string>{"Message|File:\n" + record_->LibraryPath + "\nnot valid|0"});
}

TEST_F(Generate, AfterAFileErrorWritesTheTitleAloneNotWhatAnEarlierLibraryGave) {
  WriteBytes(record_->LibraryPath, kTwoCompounds);
  EXPECT_EQ(Convert("first.txt"), kTwoCompoundsOutput);
  // The record still holds two compounds from the first run, so a read that failed without
  // clearing them would write them again.
  std::filesystem::remove(record_->LibraryPath);
  EXPECT_EQ(Convert("second.txt"), kTitle);
  EXPECT_EQ(Shown(ui_), std::vector<std::string>{kFileErrorBox});
}

TEST_F(Generate, GivesTheSameBytesUnderACommaDecimalLocale) {
  // Has to be in force before Convert, as both halves depend on it: under such a locale the C
  // library's parsing stops 12.25 at 12, and its printing gives 12,25.
  test_support::CommaDecimalLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  WriteBytes(record_->LibraryPath, kTwoCompounds);
  EXPECT_EQ(Convert("out.txt"), kTwoCompoundsOutput);
}

}  // namespace
