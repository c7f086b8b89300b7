/*
 * Feeds small library texts to ReadMethodLibrary and checks the ways a read can end: sections
 * stored from slot 1 upward, a "not valid" box, or a FileError box. CompoundCount is the key to
 * the result: after a valid read it is one more than the number of sections stored, so 1 for a
 * library without sections, and after either failure it is 0. Tests that fill the record with old
 * values first do so to see which slots the read wrote.
 */
#include "lib_conv/read_method_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/messages.h"
#include "platform/headless/headless_backend.h"
#include "tests/lib_conv/method_library_text.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lib_conv_test;
using lib_conv::LibraryRecord;
using test_support::TempDir;
using test_support::WriteBytes;

// Writes `bytes` as lib8261.ini in `dir` and reads it into `record`.
void ReadText(const TempDir& dir, const std::string& bytes, LibraryRecord& record, platform::HeadlessBackend& ui) {
  record.LibraryPath = dir.File("lib8261.ini");
  WriteBytes(record.LibraryPath, bytes);
  lib_conv::ReadMethodLibrary(record, ui);
}

TEST(ReadMethodLibrary, IsValidOnlyWithAMarkerLineAmongTheFirstFive) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
    int count;  // CompoundCount of a valid file
  };
  // The marker is a line that starts with a lowercase "f"; a lone "f" is enough. The rows with a
  // late, misspelt or absent marker still hold this good section, so only the marker check keeps
  // it out of slot 1.
  const Lines section = Section(Numbered(1));
  const Case cases[] = {
      {"marker on line 1", Text(Lines{"f"} + section), true, 2},
      {"marker on line 5", Text(Lines{"[a]", "b", "c", "d", "format=1"} + section), true, 2},
      {"marker line with a break at the end of the file", "[info]\nformat\n", true, 1},
      {"empty file", "", false, 0},
      {"marker on line 6", Text(Lines{"[a]", "b", "c", "d", "e", "format=1"} + section), false, 0},
      {"marker is the last line, without a line break", "[info]\nformat", false, 0},
      {"uppercase F", Text(Lines{"Format=1"} + section), false, 0},
      {"blank before the f", Text(Lines{" format=1"} + section), false, 0},
      {"no marker at all", Text(section), false, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto record = std::make_unique<LibraryRecord>();
    FillOld(*record);
    // No row expects 7, so the count checked below must have been set by this read, for a valid
    // file and an invalid one alike.
    record->CompoundCount = 7;
    platform::HeadlessBackend ui;
    ReadText(dir, c.text, *record, ui);
    if (c.valid) {
      EXPECT_TRUE(ui.messages.empty()) << c.name;
      EXPECT_EQ(record->CompoundCount, c.count) << c.name;
    } else {
      EXPECT_EQ(Shown(ui), std::vector<std::string>{"Message|File:\n" + record->LibraryPath + "\nnot valid|0"})
          << c.name;
      EXPECT_EQ(record->CompoundCount, 0) << c.name;
      EXPECT_EQ(record->CompoundNames[1], "old1") << c.name;
    }
  }
}

TEST(ReadMethodLibrary, CountsExactlyTheSectionsToWrite) {
  struct Case {
    const char* name;
    std::string text;
    int count;
  };
  const Lines pre = Preamble();
  const Lines two = Sections(1, 2);
  const Lines third = Section(Numbered(3));
  const Case cases[] = {
      {"three sections ending with a line break", Text(pre + Sections(1, 3)), 4},
      {"three sections without a final line break", Text(pre + Sections(1, 3), false), 4},
      {"CR LF line ends", CrLf(Text(pre + Sections(1, 3))), 4},
      {"file ends among the unused lines", Text(pre + two + First(third, 11)), 4},
      {"line 7 is the last line, with a break", Text(pre + two + First(third, 8)), 4},
      {"line 7 is the last line, without a break", Text(pre + two + First(third, 8), false), 4},
      {"file ends after line 6", Text(pre + two + First(third, 7)), 3},
      {"file ends in line 6, without a break", Text(pre + two + First(third, 7), false), 3},
      {"header is the last line", Text(pre + two + First(third, 1)), 3},
      {"header is the last line, without a break", Text(pre + two + First(third, 1), false), 3},
      {"no sections", Text(pre), 1},
      {"unrelated lines after the last section", Text(pre + two + Filler(40)), 3},
      {"16 lines between two sections", Text(pre + Sections(1, 1) + Filler(16) + Section(Numbered(2))), 3},
      {"17 lines between two sections", Text(pre + Sections(1, 1) + Filler(17) + Section(Numbered(2))), 2},
      {"first header on line 17", Text(pre + Filler(14) + two), 3},
      {"first header on line 18", Text(pre + Filler(15) + two), 1},
      {"uppercase C is no header", Text(pre + Lines{"[Cmpd]"} + two), 3},
      {"blank before the bracket is no header", Text(pre + Lines{" [cmpd]"} + two), 3},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto record = std::make_unique<LibraryRecord>();
    FillOld(*record);
    platform::HeadlessBackend ui;
    ReadText(dir, c.text, *record, ui);
    EXPECT_TRUE(ui.messages.empty()) << c.name;
    ASSERT_EQ(record->CompoundCount, c.count) << c.name;
    // The slots to write hold the sections in file order; the rest are as
    // they were.
    std::vector<std::string> expected;
    for (int k = 1; k < c.count; ++k) expected.push_back("C" + std::to_string(k));
    for (int k = c.count; k <= 4; ++k) expected.push_back("old" + std::to_string(k));
    EXPECT_EQ(Names(*record, 1, 4), expected) << c.name;
    EXPECT_EQ(record->CompoundNames[0], "old0") << c.name;
  }
}

TEST(ReadMethodLibrary, StoresAtMost149SectionsAndNeverTouchesSlot0) {
  TempDir dir;
  auto record = std::make_unique<LibraryRecord>();
  FillOld(*record);
  platform::HeadlessBackend ui;
  ReadText(dir, Text(Preamble() + Sections(1, 160)), *record, ui);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(record->CompoundCount, 150);
  std::vector<std::string> expected;
  for (int k = 1; k <= 149; ++k) expected.push_back("C" + std::to_string(k));
  EXPECT_EQ(Names(*record, 1, 149), expected);
  EXPECT_EQ(record->ValuesC[149], 1149.0f);
  EXPECT_EQ(record->CompoundNames[0], "old0");
  EXPECT_EQ(record->ValuesA[0], 9.0f);
  EXPECT_EQ(record->ValuesB[0], 9.0f);
  EXPECT_EQ(record->ValuesC[0], 9.0f);
  EXPECT_EQ(record->SurrogateFlags[0], 1);
}

TEST(ReadMethodLibrary, ReadingAShorterLibraryLeavesTheHigherSlots) {
  TempDir dir;
  auto record = std::make_unique<LibraryRecord>();
  platform::HeadlessBackend ui;
  ReadText(dir, Text(Preamble() + Sections(1, 10)), *record, ui);
  ASSERT_EQ(record->CompoundCount, 11);
  // Reads into the same record without clearing it. Slots 3 to 10 keep the first library's data
  // and only CompoundCount tells that they are stale, so code that walks the slots must stop below
  // it. Slot 11 was never filled.
  ReadText(dir, Text(Preamble() + Section({"N1", "1", "1", 'a', "1"}) + Section({"N2", "2", "2", 'a', "2"})), *record,
           ui);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(record->CompoundCount, 3);
  EXPECT_EQ(Names(*record, 1, 11),
            (std::vector<std::string>{"N1", "N2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", ""}));
  EXPECT_EQ(record->ValuesA[10], 10.25f);
}

TEST(ReadMethodLibrary, TakesNameValuesAndFlagFromTheirLines) {
  struct Expected {
    std::string name;
    float a, b, c;
    int flag;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> lines;  // section lines replaced
    Expected expected;
  };
  const std::string long_name(94, 'x');
  const Case cases[] = {
      {"plain section", {}, {"Toluene", 12.25f, 3.5f, 100.0f, 0}},
      {"name keeps leading blanks", {{1, "12345  Toluene   "}}, {"  Toluene", 12.25f, 3.5f, 100.0f, 0}},
      {"name loses trailing control characters", {{1, "name=Benzene \t\x01"}}, {"Benzene", 12.25f, 3.5f, 100.0f, 0}},
      {"name line shorter than five", {{1, "nam"}}, {"", 12.25f, 3.5f, 100.0f, 0}},
      {"three characters, a blank, 12.5 and letters", {{2, "ab= 12.5mg"}}, {"Toluene", 12.5f, 3.5f, 100.0f, 0}},
      {"line 3 of only four characters", {{3, "rtb="}}, {"Toluene", 12.25f, 0.0f, 100.0f, 0}},
      {"no number gives 0", {{7, "value=n/a"}}, {"Toluene", 12.25f, 3.5f, 0.0f, 0}},
      {"sign, exponent and a tab", {{7, "value=\t-2.5e1x"}}, {"Toluene", 12.25f, 3.5f, -25.0f, 0}},
      {"a comma ends the number", {{2, "ra=1,5"}}, {"Toluene", 1.0f, 3.5f, 100.0f, 0}},
      {"0.615 is rounded to single precision", {{2, "ra=0.615"}}, {"Toluene", 0.615f, 3.5f, 100.0f, 0}},
      {"s as the 11th character", {{6, "kind......s"}}, {"Toluene", 12.25f, 3.5f, 100.0f, 1}},
      {"s followed by more", {{6, "kind......surrogate"}}, {"Toluene", 12.25f, 3.5f, 100.0f, 1}},
      {"uppercase S", {{6, "kind......S"}}, {"Toluene", 12.25f, 3.5f, 100.0f, 0}},
      {"s as the 10th character", {{6, "kind.....s."}}, {"Toluene", 12.25f, 3.5f, 100.0f, 0}},
      {"s as the 12th character", {{6, "kind.......s"}}, {"Toluene", 12.25f, 3.5f, 100.0f, 0}},
      {"line 6 too short", {{6, "kind......"}}, {"Toluene", 12.25f, 3.5f, 100.0f, 0}},
      // A line of more than 99 characters is two lines: the rest of the
      // name line is taken as line 2, and everything after shifts by one.
      {"name line longer than 99", {{1, "name=" + long_name + "ra=5"}}, {long_name, 5.0f, 2.25f, 0.0f, 0}},
  };
  for (const auto& c : cases) {
    Lines section = Section({"Toluene", "12.25", "3.5", 'a', "100"});
    for (const auto& [number, text] : c.lines) section[static_cast<std::size_t>(number)] = text;
    TempDir dir;
    auto record = std::make_unique<LibraryRecord>();
    // The old values are 9 and a set flag, so an expected 0 must have been written by the read and
    // cannot be a leftover.
    FillOld(*record);
    platform::HeadlessBackend ui;
    ReadText(dir, Text(Preamble() + section), *record, ui);
    ASSERT_EQ(record->CompoundCount, 2) << c.name;
    EXPECT_EQ(record->CompoundNames[1], c.expected.name) << c.name;
    EXPECT_EQ(record->ValuesA[1], c.expected.a) << c.name;
    EXPECT_EQ(record->ValuesB[1], c.expected.b) << c.name;
    EXPECT_EQ(record->ValuesC[1], c.expected.c) << c.name;
    EXPECT_EQ(record->SurrogateFlags[1], c.expected.flag) << c.name;
  }
}

TEST(ReadMethodLibrary, StoresTheSinglePrecisionNumberNearest) {
  TempDir dir;
  auto record = std::make_unique<LibraryRecord>();
  platform::HeadlessBackend ui;
  ReadText(dir, Text(Preamble() + Section({"X", "0.615", "0.615", 'a', "0.615"})), *record, ui);
  // Single-precision numbers of this size are 2^-24 apart, and 0.615 is 10317987.84 such steps.
  // Rounding gives 10317988, just above 0.615, while cutting off would give 10317987, just below,
  // so this check tells the two apart.
  EXPECT_GT(static_cast<double>(record->ValuesA[1]), 0.615);
  EXPECT_EQ(static_cast<double>(record->ValuesA[1]), static_cast<double>(0.615f));
}

// Nothing that earlier reads left in the slots is written for a library that
// cannot be read.
TEST(ReadMethodLibrary, ShowsTheFileErrorBoxAndLeavesNothingToWriteWhenTheFileCannotBeRead) {
  struct Case {
    const char* name;
    void (*arrange)(const std::string& path);
  };
  // On Linux a folder can be opened for reading and fails only at the first read, so the second
  // row can also cover an error that comes after the open.
  const Case cases[] = {
      {"missing file", [](const std::string&) {}},
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto record = std::make_unique<LibraryRecord>();
    FillOld(*record);
    record->CompoundCount = 7;
    // Set here because ReadText would create the file, and the first row needs it to be absent.
    record->LibraryPath = dir.File("lib8261.ini");
    c.arrange(record->LibraryPath);
    platform::HeadlessBackend ui;
    lib_conv::ReadMethodLibrary(*record, ui);
    EXPECT_EQ(Shown(ui), std::vector<std::string>{kFileErrorBox}) << c.name;
    EXPECT_EQ(record->CompoundCount, 0) << c.name;
  }
}

}  // namespace
