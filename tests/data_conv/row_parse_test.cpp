#include "data_conv/row_parse.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/data_conv/exact_line.h"
#include "tests/data_conv/report_builder.h"

namespace {

using report_builder::PadTo;
using report_builder::Row;

struct Parsed {
  std::string name, token, number;
};

// Parses the line from a buffer of exactly its length.
Parsed ParseRow(const std::string& text) {
  const report_builder::ExactLine line(text);
  auto record = std::make_unique<data_conv::DataConvRecord>();
  data_conv::ParseCompoundName(*record, line.View());
  data_conv::ParseCompoundFields(*record, line.View());
  return {record->CompoundName, record->TokenText, record->NumberText};
}

TEST(CompoundRow, YieldsNameFirstFieldAndThirdFieldInteger) {
  struct Case {
    std::string line;
    Parsed expected;
  };
  const Case cases[] = {
      {Row(1, "Benzene", "5.91", "78", "842m"), {"Benzene", "5.91", "842"}},
      {Row(2, "Methyl tert-butyl ether", "6.02", "73", "12345"), {"Methyl tert-butyl ether", "6.02", "12345"}},
      {Row(3, "Toluene", "7.10", "91", "0842"), {"Toluene", "7.10", "842"}},
      {Row(4, "100% C\\D", "7.10", "91", "5"), {"100% C\\D", "7.10", "5"}},
      // A name reaching column 35 is cut after column 34; the rest becomes the first field.
      {"     5) " + std::string(27, 'n') + ") 5.91   78   842", {std::string(27, 'n'), ")", "78"}},
      // A character that is not a digit adds its own amount: '.' is 2 below '0',
      // so 1.5 gives 100 - 20 + 5.
      {Row(6, "Odd", "1.0", "2", "1.5"), {"Odd", "1.0", "85"}},
      // Past the 32-bit range the sum stays at the limit.
      {Row(7, "Huge", "1.0", "2", "99999999999"), {"Huge", "1.0", "2147483647"}},
      {Row(8, "Low", "1.0", "2", "0.0000000000"), {"Low", "1.0", "-2147483648"}},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseRow(c.line);
    EXPECT_EQ(parsed.name, c.expected.name) << c.line;
    EXPECT_EQ(parsed.token, c.expected.token) << c.line;
    EXPECT_EQ(parsed.number, c.expected.number) << c.line;
  }
}

TEST(CompoundRow, MalformedRowsStayWithinTheLine) {
  // Each is cut short somewhere; the parse must neither fail nor read past it.
  const std::string full = Row(1, "Benzene", "5.91", "78", "842m");
  for (std::size_t length = 0; length <= full.size(); ++length) {
    const std::string line = full.substr(0, length);
    const auto parsed = ParseRow(line);
    EXPECT_LE(parsed.name.size() + parsed.token.size(), line.size()) << line;
  }
  EXPECT_EQ(ParseRow("     1)").name, "");
  EXPECT_EQ(ParseRow("     1) Benzene").token, "");
  EXPECT_EQ(ParseRow("     1) Benzene").number, "0");
  EXPECT_EQ(ParseRow(PadTo("     1) Benzene", 35) + std::string(40, '9')).token, std::string(35, '9'));
}

TEST(CompoundRow, IsKnownByAClosingParenthesisBeforeColumn70) {
  EXPECT_TRUE(data_conv::IsCompoundRow(Row(1, "Benzene", "5.91", "78", "842")));
  EXPECT_TRUE(data_conv::IsCompoundRow(std::string(69, ' ') + ")"));
  EXPECT_FALSE(data_conv::IsCompoundRow(std::string(70, ' ') + ")"));
  EXPECT_FALSE(data_conv::IsCompoundRow(report_builder::ExactLine("").View()));
  EXPECT_FALSE(data_conv::IsCompoundRow(report_builder::ExactLine("     1 Benzene").View()));
  EXPECT_FALSE(data_conv::IsCompoundRow("      Internal Standards"));
}

}  // namespace
