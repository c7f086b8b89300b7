// Column tests on one line of a report. Columns count from 0 and end before
// the line feed; a test beyond the end of the line fails and no scan goes
// past it.
#pragma once

#include <string_view>

#include "common/byte_search.h"

namespace data_conv {

inline constexpr int kNotFound = -1;

inline int LineLength(std::string_view line) { return static_cast<int>(line.size()); }

inline bool ColumnHolds(std::string_view line, int column, char c) {
  return column >= 0 && column < LineLength(line) && line[static_cast<std::size_t>(column)] == c;
}

// Text of columns first to last, clipped to the line; empty when last < first.
inline std::string_view Columns(std::string_view line, int first, int last) {
  if (first < 0) first = 0;
  if (last >= LineLength(line)) last = LineLength(line) - 1;
  if (last < first) return {};
  return line.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
}

// First column in [from, before) within the line that holds `c` (or, with
// `match` false, that does not); kNotFound when none.
inline int FindColumn(std::string_view line, int from, int before, char c, bool match = true) {
  if (before > LineLength(line)) before = LineLength(line);
  if (from < 0) from = 0;
  if (from >= before) return kNotFound;
  if (!match) {
    // Runs of blanks between the fields are long.
    const std::size_t other = common::FindOther(line.data() + from, static_cast<std::size_t>(before - from), c);
    return other == static_cast<std::size_t>(before - from) ? kNotFound : from + static_cast<int>(other);
  }
  for (int column = from; column < before; ++column) {
    if ((line[static_cast<std::size_t>(column)] == c) == match) return column;
  }
  return kNotFound;
}

}  // namespace data_conv
