/*
 * Checks how the header lines of a report turn into the data file, acquisition time, sample and
 * misc texts. Parse feeds its lines in order to ParseHeaderLine with one fresh record and returns
 * the four texts, so a test sees both what a single line stores and what a later line does to an
 * earlier one. Most cases sit in tables of line and expected text; the last test cuts lines at
 * each length to find reads past the end.
 */
#include "data_conv/header_parse.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/data_conv/exact_line.h"
#include "tests/data_conv/report_builder.h"

namespace {

using report_builder::Header;
using report_builder::PadTo;

// Owned copies, since the record is destroyed when Parse returns.
struct Values {
  std::string data_file, acq_on, sample, misc;
};

// Parses each line from a buffer of exactly its length.
Values Parse(const std::vector<std::string>& lines) {
  auto record = std::make_unique<data_conv::DataConvRecord>();
  // Each ExactLine is gone at the end of its statement, so the record has to hold its own copy of
  // the text and not a view of the line.
  for (const auto& line : lines) data_conv::ParseHeaderLine(*record, report_builder::ExactLine(line).View());
  return {std::string(record->DataFileText.View()), std::string(record->AcqOnText.View()),
          std::string(record->SampleText.View()), std::string(record->MiscText.View())};
}

// The value ends one character after its first dot, which is why "Vial: 1" further along the line
// stays out and why C:\DATA.1\SAMPLE1.D yields only C:\DATA.1. Blanks before the value are
// dropped. A key that does not match exactly leaves the text empty.
TEST(DataFileLine, TakesTheValueThroughTheCharacterAfterTheFirstDot) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {PadTo(Header("Data File :", "C:\\DATA\\0309A\\A0309001.D"), 60) + "Vial: 1", "C:\\DATA\\0309A\\A0309001.D"},
      {Header("Data File :", "   C:\\DATA.1\\SAMPLE1.D"), "C:\\DATA.1"},  // an earlier dot wins
      {Header("Data File :", "/data/x.D"), "/data/x.D"},
      {Header("Data File :", "C:\\DATA\\X."), "C:\\DATA\\X."},               // dot as last character
      {Header("Data File :", "C:\\DATA\\SAMPLE1   "), "C:\\DATA\\SAMPLE1"},  // no dot: the rest, trimmed
      {Header("Data File :", ""), ""},
      {Header("Data file :", "C:\\X.D"), ""},                                // key compared with case
      {Header("Data File:", " C:\\X.D"), ""},                                // and with spacing
      {Header("Data File :", std::string(60, 'p') + ".D"), std::string(49, 'p')},  // cut to 49
  };
  for (const auto& c : cases) EXPECT_EQ(Parse({c.line}).data_file, c.expected) << c.line;
}

// The parts are joined as month/day/year, a blank and the time, and the separators stay when parts
// are missing: an empty value gives "// ". A month that is not recognised is copied as written,
// while "Fxx" still counts as February. A blank before the day is dropped, but a leading zero is
// kept.
TEST(AcqOnLine, ReformatsTheDateAsMonthDayYearAndTime) {
  struct Case {
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      {" 9 Mar 2006  10:15", "3/9/2006 10:15"},
      {"19 Dec 2005  9:05", "12/19/2005 9:05"},
      {"09 Jan 2006  8:00", "1/09/2006 8:00"},  // the day is kept as written
      {"2 Feb 2006  8:00", "2/2/2006 8:00"},   {"2 Fxx 2006  8:00", "2/2/2006 8:00"},
      {"2 Apr 2006  8:00", "4/2/2006 8:00"},   {"2 May 2006  8:00", "5/2/2006 8:00"},
      {"2 Jun 2006  8:00", "6/2/2006 8:00"},   {"2 Jul 2006  8:00", "7/2/2006 8:00"},
      {"2 Aug 2006  8:00", "8/2/2006 8:00"},   {"2 Sep 2006  8:00", "9/2/2006 8:00"},
      {"2 Oct 2006  8:00", "10/2/2006 8:00"},  {"2 Nov 2006  8:00", "11/2/2006 8:00"},
      {"2 mar 2006  8:00", "mar/2/2006 8:00"},  // lower case stays
      {"2 Xyz 2006  8:00", "Xyz/2/2006 8:00"},
      {"9 Mar 2006  10:15:30", "3/9/2006 10:15"},  // seconds never reach the value
      {PadTo("9 Mar 2006  10:15", 45) + "Operator: JS", "3/9/2006 10:15"},
      {"9 Mar 2006 10:15", "3/9/2006 "},  // one space before the time: no time found
      {"garbage", "/gar/ "},              // no colon and no space: no read past the value
      {"", "// "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse({Header("Acq On    :", c.value)}).acq_on, c.expected) << c.value;
  }
  EXPECT_EQ(Parse({Header("Acq On   :", " 9 Mar 2006  10:15")}).acq_on, "");  // three spaces: passed over
}

// Columns count from 0 and the value starts at column 14, after two blanks, the 11-character key
// and a blank; columns 14 to 54 hold 41 characters, hence the cut of the 50-character sample. The
// line also sets misc to "NA", even when the sample is blank or the line ends before column 55. An
// "I" in column 55 leaves misc alone, but the sample is still stored.
TEST(SampleLine, TakesColumnsUpTo54AndMarksTheFifthValue) {
  struct Case {
    std::string line;
    std::string sample;
    std::string misc;
  };
  const std::string key = "Sample    :";
  const Case cases[] = {
      {Header(key, "CCV 20 PPB"), "CCV 20 PPB", "NA"},
      {PadTo(Header(key, "CCV 20 PPB"), 60) + "Multiplr: 1.00", "CCV 20 PPB", "NA"},
      {PadTo(Header(key, "BLANK"), 55) + "Inst : GCMS1", "BLANK", ""},  // "I" in column 55: nothing stored
      {Header(key, std::string(50, 's')), std::string(41, 's'), "NA"},  // cut after column 54
      {Header(key, "   "), "", "NA"},
      {Header(key, "100% \\ sample"), "100% \\ sample", "NA"},
      {Header("Sample   :", " X"), "", ""},
  };
  for (const auto& c : cases) {
    const auto values = Parse({c.line});
    EXPECT_EQ(values.sample, c.sample) << c.line;
    EXPECT_EQ(values.misc, c.misc) << c.line;
  }
}

// All four lines go into one record, with the two keys interleaved, so replacing one value must
// not disturb the other.
TEST(HeaderLines, ALaterLineReplacesAnEarlierValue) {
  const auto values = Parse({Header("Data File :", "A.D"), Header("Sample    :", "first"),
                             Header("Data File :", "B.D"), Header("Sample    :", "second")});
  EXPECT_EQ(values.data_file, "B.D");
  EXPECT_EQ(values.sample, "second");
}

// Every line cut short anywhere parses within itself.
TEST(HeaderLines, EveryPrefixStaysWithinTheLine) {
  const std::vector<std::string> lines = {
      Header("Data File :", "C:\\DATA\\0309A\\A0309001.D"),
      Header("Acq On    :", "9 Mar 2006  10:15"),
      PadTo(Header("Sample    :", "CCV 20 PPB"), 55) + "Inst  : 5973",
  };
  for (const std::string& full : lines) {
    // Runs from the empty line up to and including the full one, so cuts fall inside the key,
    // right after it and inside the value.
    for (std::size_t length = 0; length <= full.size(); ++length) {
      const Values values = Parse({full.substr(0, length)});
      // A line fills at most one of these two texts, and with characters of its own, so their sum
      // cannot exceed its length. The other two are left out because parsing adds text to them:
      // the slashes of the date and the "NA".
      EXPECT_LE(values.data_file.size() + values.sample.size(), length) << full.substr(0, length);
    }
  }
}

}  // namespace
