/*
 * Checks the string helpers of common/text.h against fixed inputs and results. Positions count
 * from 1, which leaves 0 free to mean that no delimiter was found.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct DeleteCase {
  const char* text;
  long long position;
  long long count;
  const char* expected;
};

TEST(Delete, RemovesOnlyInsideTheText) {
  // Position 2 with count 3 takes b, c and d out of abcdef. A count past the end stops at the end,
  // even LLONG_MAX; a position outside the text or a count below 1 changes nothing.
  const DeleteCase cases[] = {
      {"abcdef", 2, 3, "aef"},       {"abcdef", 1, 6, ""},     {"abcdef", 4, 100, "abc"},
      {"abcdef", 6, 1, "abcde"},     {"abcdef", 0, 3, "abcdef"}, {"abcdef", -1, 3, "abcdef"},
      {"abcdef", 7, 1, "abcdef"},    {"abcdef", 2, 0, "abcdef"}, {"abcdef", 2, -4, "abcdef"},
      {"", 1, 1, ""},                {"abc", 1, LLONG_MAX, ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    common::Delete(text, c.position, c.count);
    EXPECT_EQ(text, c.expected) << c.text << " at " << c.position << " count " << c.count;
  }
}

TEST(LastDelimiter, FindsTheLastOfAnyDelimiter) {
  EXPECT_EQ(common::LastDelimiter("\\/", "C:\\a/b\\c"), 7u);
  EXPECT_EQ(common::LastDelimiter(".", "a.b.c"), 4u);
  EXPECT_EQ(common::LastDelimiter(".", "abc"), 0u);
  EXPECT_EQ(common::LastDelimiter(".", ""), 0u);
}

TEST(TrimRight, DropsTrailingControlCharactersAndBlanks) {
  EXPECT_EQ(common::TrimRight("  name \t\r\n"), "  name");
  // The explicit length keeps the NUL in the string; built from the bare literal it would end
  // after the a.
  EXPECT_EQ(common::TrimRight(std::string("a\0\x1f ", 4)), "a");
  EXPECT_EQ(common::TrimRight("a\xe9"), "a\xe9");  // codes above 127 stay
  EXPECT_EQ(common::TrimRight(" \n"), "");
}

TEST(IntToText, PrintsAsPercentI) {
  EXPECT_EQ(common::IntToText(0), "0");
  EXPECT_EQ(common::IntToText(842), "842");
  EXPECT_EQ(common::IntToText(-17), "-17");
  EXPECT_EQ(common::IntToText(INT32_MIN), "-2147483648");
}

}  // namespace
