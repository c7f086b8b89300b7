// Points in time as nanoseconds since 1970-01-01 00:00:00 UTC (leap seconds
// not counted, as on every system clock), and their RFC 3339 text in UTC.
// The time zone of the machine or the process never enters.
#pragma once

#include <cstdint>
#include <string>

namespace common {

// The system clock now.
std::int64_t UtcNowNanoseconds();

// "2026-12-21T20:13:05.123Z": the time in UTC with `fraction_digits` (0 to
// 9) digits of the second, cut (never rounded) so that the text never shows
// a later time than the one given. Times before 1970 are negative.
std::string Rfc3339Utc(std::int64_t nanoseconds, int fraction_digits);

}  // namespace common
