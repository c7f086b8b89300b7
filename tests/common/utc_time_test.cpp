/*
 * Checks that nanoseconds since 1970 become RFC 3339 text in UTC, and that the current time counts
 * from the same start.
 */
#include "common/utc_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>

namespace {

TEST(UtcTime, WritesRfc3339InUtc) {
  struct Case {
    std::int64_t nanoseconds;
    int digits;
    const char* text;
  };
  // Digits are cut towards the earlier moment, before 1970 too: -1 with three digits is
  // 23:59:59.999 of the day before, not midnight. Both ends of the 64-bit range must print without
  // overflow.
  const Case cases[] = {
      {0, 3, "1970-01-01T00:00:00.000Z"},
      {0, 0, "1970-01-01T00:00:00Z"},
      {1797883985123456789, 3, "2026-12-21T20:13:05.123Z"},
      {1797883985123456789, 9, "2026-12-21T20:13:05.123456789Z"},
      {1999999999, 3, "1970-01-01T00:00:01.999Z"},  // cut, never rounded up
      {1709251199000000000, 3, "2024-02-29T23:59:59.000Z"},
      {951868800000000000, 0, "2000-03-01T00:00:00Z"},
      {-1, 9, "1969-12-31T23:59:59.999999999Z"},
      {-1, 3, "1969-12-31T23:59:59.999Z"},
      {-2208988800000000000, 0, "1900-01-01T00:00:00Z"},
      {std::numeric_limits<std::int64_t>::max(), 9, "2262-04-11T23:47:16.854775807Z"},
      {std::numeric_limits<std::int64_t>::min(), 9, "1677-09-21T00:12:43.145224192Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::Rfc3339Utc(c.nanoseconds, c.digits), c.text) << c.nanoseconds;
}

TEST(UtcTime, NowCountsFrom1970) {
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  const std::int64_t now = common::UtcNowNanoseconds() / 1000000000;
  const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
  // A second of slack on both sides, as the two clocks may turn to a new second at slightly
  // different moments.
  EXPECT_GE(now, before - 1);
  EXPECT_LE(now, after + 1);
}

}  // namespace
