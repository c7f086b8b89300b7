// Builds report lines at the columns the reader expects.
#pragma once

#include <string>

namespace report_builder {

// `text` padded with blanks to `column` characters.
inline std::string PadTo(std::string text, std::size_t column) {
  if (text.size() < column) text.append(column - text.size(), ' ');
  return text;
}

// A header line: two blanks, the 11-character key, a blank, the value.
inline std::string Header(const std::string& key, const std::string& value) { return "  " + key + " " + value; }

// A compound row numbered `n`: the number ends in column 5, ")" in column 6,
// the name from column 8, the fields from column 35.
inline std::string Row(int n, const std::string& name, const std::string& first, const std::string& second,
                       const std::string& third) {
  std::string number = std::to_string(n);
  std::string line = PadTo("", 6 - number.size()) + number + ") " + name;
  return PadTo(line, 35) + first + "   " + second + "   " + third + "   20.15 ug/L   97";
}

inline const std::string kEndMarker = "-------------------------------------------------------------";

// A typical report: title lines, the three header lines, a table title and
// `rows` compound rows, the end marker and a tail. CR LF line ends.
std::string TypicalReport(int rows);

// One of four kinds of report, by (run + sample) % 4: a typical one, one
// that is not valid, one past 149 rows, one cut off before its end marker.
std::string MixedReport(int run, int sample);

}  // namespace report_builder
