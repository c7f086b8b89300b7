/*
 * Reads and writes decimal numbers with std::from_chars and std::to_chars, which take no notice of
 * the locale, and narrows doubles to floats without an out-of-range cast. ParseDecimal marks out
 * the number by hand first, because atof accepts white space and a plus sign that from_chars
 * refuses. The functions share no state.
 */
#include "common/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace common {

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  // The sign is kept apart and applied at the end, so that "-0" gives a negative zero.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // The number proper: digits [. digits] with at least one digit, then an
  // exponent only when it has digits of its own.
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // A lone sign or "." ends here, while "5." and ".5" count one digit each and go on.
  if (digits == 0) return 0.0;
  std::size_t end = i;
  bool exponent_negative = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // Looks ahead with an index of its own: in "12e+x" no digit follows the sign, so end stays
    // after "12".
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent_negative = text[j++] == '-';
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      end = j;
    }
  }

  double value = 0.0;
  const char* first = text.data() + start;
  const char* last = text.data() + end;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = exponent_negative ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

float ToSingle(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Half a unit in the last place of the largest float: from there on the
  // value rounds to infinity.
  const double overflow = kMax + std::ldexp(1.0, 103);
  // Casting a finite double beyond the float range is undefined in C++, so such values are first
  // brought to kMax or infinity. NaN and infinities go straight to the last cast.
  if (std::isfinite(value) && std::fabs(value) > kMax) {
    // The largest float is 2^128 - 2^104, which puts the limit at 2^128 - 2^103. That midpoint
    // itself rounds to infinity, hence >= and not >.
    const double rounded = std::fabs(value) >= overflow ? std::numeric_limits<double>::infinity() : kMax;
    return static_cast<float>(value < 0 ? -rounded : rounded);
  }
  return static_cast<float>(value);
}

std::string FormatFixed(double value, int width, int precision) {
  // The largest double has 309 digits before the point; with sign and point that leaves room for
  // 89 decimals.
  char digits[400];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
  // When the digits do not fit the buffer the text is empty, and the padding below still fills it
  // up to the width.
  std::string text(digits, result.ec == std::errc() ? result.ptr : digits);
  // Compared as int, so that a negative width adds nothing instead of turning into a huge unsigned
  // number.
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace common
