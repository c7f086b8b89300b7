// Number text without the locale: '.' is the decimal point in every locale.
#pragma once

#include <string>
#include <string_view>

namespace common {

// As atof in the C locale: skips leading white space, converts the longest
// prefix of the form [sign] digits [. digits] [exponent]; 0 without one.
double ParseDecimal(std::string_view text);

// The nearest single-precision value, infinity beyond the float range.
float ToSingle(double value);

// As printf("%W.Pf", value) in the C locale: fixed-point with `precision`
// decimals, rounded from the exact binary value, padded with blanks on the
// left up to `width`, never cut.
std::string FormatFixed(double value, int width, int precision);

}  // namespace common
