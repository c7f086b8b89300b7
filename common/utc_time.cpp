#include "common/utc_time.h"

#include <chrono>
#include <cstdio>

namespace common {

std::int64_t UtcNowNanoseconds() {
  // Since C++20 the system clock counts from 1970-01-01 00:00:00 UTC.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

std::string Rfc3339Utc(std::int64_t nanoseconds, int fraction_digits) {
  using namespace std::chrono;
  // Whole seconds and the nanoseconds after them, without a product that
  // could overflow at the ends of the range.
  constexpr std::int64_t kPerSecond = 1000000000;
  std::int64_t whole = nanoseconds / kPerSecond;
  std::int64_t fraction = nanoseconds % kPerSecond;
  if (fraction < 0) {
    fraction += kPerSecond;
    --whole;
  }
  const sys_seconds time{seconds(whole)};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  std::string out = text;
  if (fraction_digits > 0) {
    char digits[9];
    for (int i = 8; i >= 0; --i, fraction /= 10) digits[i] = static_cast<char>('0' + fraction % 10);
    out += '.';
    out.append(digits, static_cast<std::size_t>(fraction_digits < 9 ? fraction_digits : 9));
  }
  out += 'Z';
  return out;
}

}  // namespace common
