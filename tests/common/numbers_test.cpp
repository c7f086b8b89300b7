/*
 * Pins down number reading, rounding to float and fixed-point printing, including that a
 * comma-decimal locale changes neither reading nor printing. Expected texts come partly from
 * snprintf, which follows the process locale, so that comparison holds only while the C locale is
 * set.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "tests/support/files.h"

namespace {

TEST(ParseDecimal, ReadsTheLongestDecimalPrefixAsAtofDoes) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {" 12.5abc", 12.5}, {"\t-3", -3.0},   {"+.5", 0.5},    {"7.", 7.0},        {"1e3x", 1000.0},
      {"2E-2", 0.02},     {"1e", 1.0},      {"1e+", 1.0},    {"abc", 0.0},       {"", 0.0},
      {".", 0.0},         {"-", 0.0},       {"1,5", 1.0},    {"0x10", 0.0},      {"\n 4", 4.0},
  };
  for (const auto& c : cases) EXPECT_EQ(common::ParseDecimal(c.text), c.expected) << c.text;
  EXPECT_TRUE(std::isinf(common::ParseDecimal("1e400")));
  EXPECT_EQ(common::ParseDecimal("1e-400"), 0.0);
}

TEST(ToSingle, RoundsToNearestFloatAndSaturatesToInfinity) {
  EXPECT_GT(common::ToSingle(0.615), 0.615);  // the nearest float lies above
  EXPECT_EQ(common::ToSingle(1e39), std::numeric_limits<float>::infinity());
  EXPECT_EQ(common::ToSingle(-1e39), -std::numeric_limits<float>::infinity());
  // The largest float passes unchanged, so only values beyond it may become infinity.
  EXPECT_EQ(common::ToSingle(std::numeric_limits<float>::max()), std::numeric_limits<float>::max());
}

TEST(FormatFixed, MatchesPrintfInTheCLocale) {
  // Covers values around a rounding step, 0.125 as an exact binary tie, a small negative that
  // prints as -0.00, and 1e20, which is longer than either width and must not be cut.
  const double values[] = {0.0, 3.5, -2.0, 100.0, 9.994, 9.995, 9.996, 0.125, 0.615,
                           static_cast<double>(0.615f), -0.001, 123456.789, 1e20};
  for (double value : values) {
    for (int width : {3, 5}) {
      char expected[512];
      std::snprintf(expected, sizeof expected, "%*.2f", width, value);
      EXPECT_EQ(common::FormatFixed(value, width, 2), expected) << value;
    }
  }
  EXPECT_EQ(common::FormatFixed(static_cast<double>(0.615f), 3, 2), "0.62");
}

TEST(Numbers, IgnoreACommaDecimalLocale) {
  test_support::CommaDecimalLocale locale;
  if (!locale.Available()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  EXPECT_EQ(common::ParseDecimal("12.5"), 12.5);
  // Four characters padded to width 5, hence the leading space.
  EXPECT_EQ(common::FormatFixed(3.5, 5, 2), " 3.50");
}

}  // namespace
