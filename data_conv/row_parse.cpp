#include "data_conv/row_parse.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/text.h"
#include "data_conv/columns.h"

namespace data_conv {

namespace {

constexpr int kParenthesisLimit = 70;  // the ")" lies in columns 0 to 69
constexpr int kNameLimit = 35;         // the name ends before column 35
constexpr int kFirstFieldLimit = 70;   // the first field ends before column 70
constexpr int kFieldLimit = 100;       // the further fields lie below column 100

// Cuts a floating-point sum to a 32-bit signed integer, saturating.
std::int32_t CutToInt32(double sum) {
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (sum <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (sum >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(sum);
}

// Digit k from the right counts (code - '0') * 10^k, the sum cut to 32 bits
// after each step; a character that is not a digit adds its own amount.
// Up to nine plain digits the sum stays far from the limits and every step
// is exact, so that integer arithmetic gives the same value (the caller's
// shortcut).
std::int32_t FieldValue(std::string_view digits) {
  std::int32_t value = 0;
  double power = 1.0;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    const int code = static_cast<unsigned char>(digits[digits.size() - 1 - k]);
    value = CutToInt32(static_cast<double>(value) + power * (code - '0'));
    power *= 10.0;
  }
  return value;
}

}  // namespace

bool IsCompoundRow(std::string_view line) { return FindColumn(line, 0, kParenthesisLimit, ')') != kNotFound; }

void ParseCompoundName(DataConvRecord& record, std::string_view line) {
  const int open = FindColumn(line, 0, kParenthesisLimit, ')');
  const int name_start = open == kNotFound ? 0 : open + 2;
  const int limit = std::min(kNameLimit, LineLength(line));
  int last = name_start - 1;
  int spaces = 0;
  for (int column = name_start; column < limit; ++column) {
    if (line[static_cast<std::size_t>(column)] == ' ') {
      if (++spaces == 2) break;
    } else {
      last = column;
      spaces = 0;
    }
  }
  record.CompoundName.assign(Columns(line, name_start, last));
  record.ScanPos = last + 1;
}

void ParseCompoundFields(DataConvRecord& record, std::string_view line) {
  const int first_limit = std::min(kFirstFieldLimit, LineLength(line));
  int start = FindColumn(line, record.ScanPos, first_limit, ' ', false);
  if (start == kNotFound) start = std::max(record.ScanPos, first_limit);
  int space = FindColumn(line, start, first_limit, ' ');
  if (space == kNotFound) space = std::max(start, first_limit);
  record.TokenStart = start;
  record.TokenEnd = space - 1;
  record.ScanPos = space;
  record.TokenText.assign(Columns(line, record.TokenStart, record.TokenEnd));

  const int limit = std::min(kFieldLimit, LineLength(line));
  auto past_blanks = [&](int from) {
    const int found = FindColumn(line, from, limit, ' ', false);
    return found == kNotFound ? limit : found;
  };
  auto next_blank = [&](int from) {
    const int found = FindColumn(line, from, limit, ' ', true);
    return found == kNotFound ? limit : found;
  };
  const int second_start = past_blanks(record.ScanPos);
  const int second_end = next_blank(second_start);
  const int number_start = past_blanks(second_end);
  // The number ends at a blank or at the "m" of a manual integration; plain
  // digits are summed on the way.
  int number_stop = number_start;
  std::int32_t digits_value = 0;
  bool plain_digits = true;
  for (; number_stop < limit; ++number_stop) {
    const char c = line[static_cast<std::size_t>(number_stop)];
    if (c == ' ' || c == 'm') break;
    if (c < '0' || c > '9' || number_stop - number_start >= 9) {
      plain_digits = false;
    } else {
      digits_value = digits_value * 10 + (c - '0');
    }
  }
  record.ScanPos = number_stop;
  const std::int32_t value =
      plain_digits ? digits_value : FieldValue(Columns(line, number_start, number_stop - 1));
  common::IntToText(value, record.NumberText);
}

}  // namespace data_conv
