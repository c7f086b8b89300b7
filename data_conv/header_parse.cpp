/*
 * Reads header values by column position and stores them in the record. ParseHeaderLine picks a
 * parser from one character, and that parser compares the whole key before it writes, so a line
 * that merely shares the letter changes nothing. Columns count from 0, and an end column belongs
 * to the value. kNotFound must be tested before an offset is added to it.
 */
#include "data_conv/header_parse.h"

#include <algorithm>
#include <string>

#include "common/text.h"
#include "data_conv/columns.h"

namespace data_conv {

namespace {

constexpr int kKeyColumn = 2;
constexpr int kKeyLength = 11;
constexpr int kValueColumn = 13;

bool KeyIs(std::string_view line, std::string_view key) {
  return Columns(line, kKeyColumn, kKeyColumn + kKeyLength - 1) == key;
}

int ValueStart(std::string_view line) { return FindColumn(line, kValueColumn, LineLength(line), ' ', false); }

// Columns start to end, or, when `end` was not found, the rest of the line
// without its trailing blanks.
std::string ValueThrough(std::string_view line, int start, int end) {
  if (start == kNotFound) return {};
  if (end == kNotFound) return common::TrimRight(Columns(line, start, LineLength(line) - 1));
  return std::string(Columns(line, start, end));
}

// v[first, first + count) clipped to v.
std::string_view Slice(std::string_view v, std::size_t first, std::size_t count) {
  if (first >= v.size()) return {};
  return v.substr(first, count);
}

char At(std::string_view v, std::size_t i) { return i < v.size() ? v[i] : '\0'; }

// The third letter separates Jun from Jul, Mar from May and Apr from Aug. Case matters, and a name
// not recognised comes back unchanged, so "MAR" stays "MAR".
std::string MonthNumber(std::string_view month) {
  switch (At(month, 0)) {
    case 'J':
      if (At(month, 1) == 'a') return "1";
      if (At(month, 2) == 'n') return "6";
      if (At(month, 2) == 'l') return "7";
      break;
    case 'F': return "2";
    case 'M':
      if (At(month, 2) == 'r') return "3";
      if (At(month, 2) == 'y') return "5";
      break;
    case 'A':
      if (At(month, 2) == 'r') return "4";
      if (At(month, 2) == 'g') return "8";
      break;
    case 'S': return "9";
    case 'O': return "10";
    case 'N': return "11";
    case 'D': return "12";
    default: break;
  }
  return std::string(month);
}

}  // namespace

void ParseDataFileLine(DataConvRecord& record, std::string_view line) {
  if (!KeyIs(line, "Data File :")) return;
  const int start = ValueStart(line);
  const int dot = start == kNotFound ? kNotFound : FindColumn(line, start, LineLength(line), '.');
  // Keeps the first dot and one character after it: "A0309001.D" starting in column 13 has its dot
  // in column 21 and ends in column 22.
  record.DataFileText.Assign(ValueThrough(line, start, dot == kNotFound ? kNotFound : dot + 1));
}

void ParseAcqOnLine(DataConvRecord& record, std::string_view line) {
  if (!KeyIs(line, "Acq On    :")) return;
  const int start = ValueStart(line);
  const int colon = start == kNotFound ? kNotFound : FindColumn(line, start, LineLength(line), ':');
  // Two columns past the colon take in the minutes, so "10:15 am" ends at "10:15".
  record.AcqOnText.Assign(ValueThrough(line, start, colon == kNotFound ? kNotFound : colon + 2));
  ReformatAcqDate(record);
}

// Expects the text as the report gives it, so it must run just once per stored value. For "9 Mar
// 2006  10:15", s is 1, the month starts at 2 and the year at 6; the search for the time starts at
// 11, the second blank after the year.
void ReformatAcqDate(DataConvRecord& record) {
  const std::string v(record.AcqOnText.View());
  std::size_t s = v.find(' ');
  if (s == std::string::npos) s = v.size();
  const std::string_view day = Slice(v, 0, s < 3 ? s : 3);
  const std::string_view month = Slice(v, s + 1, 3);
  const std::string_view year = Slice(v, s + 5, 4);
  std::string_view time;
  const std::size_t t = s + 10 < v.size() ? v.find(' ', s + 10) : std::string::npos;
  if (t != std::string::npos) {
    const std::string_view rest = Slice(v, t + 1, std::string::npos);
    time = rest.substr(0, std::min<std::size_t>(rest.find(' '), 6));
  }
  std::string result = MonthNumber(month);
  result += '/';
  result += day;
  result += '/';
  result += year;
  result += ' ';
  result += time;
  record.AcqOnText.Assign(result);
}

// With the "I" present, MiscText keeps what it held before.
void ParseSampleLine(DataConvRecord& record, std::string_view line) {
  if (!KeyIs(line, "Sample    :")) return;
  // An "I" in column 55 marks a further labelled value, which is not kept.
  if (!ColumnHolds(line, 55, 'I')) record.MiscText.Assign("NA");
  const int start = ValueStart(line);
  int end = kNotFound;
  // Scanning backwards keeps blanks inside the sample name. A value that starts beyond column 54
  // leaves `end` unset and is stored as empty.
  for (int column = std::min(54, LineLength(line) - 1); column >= kValueColumn; --column) {
    if (line[static_cast<std::size_t>(column)] != ' ') {
      end = column;
      break;
    }
  }
  record.SampleText.Assign(start == kNotFound || end == kNotFound ? std::string_view() : Columns(line, start, end));
}

void ParseHeaderLine(DataConvRecord& record, std::string_view line) {
  if (ColumnHolds(line, kKeyColumn, 'D')) {
    ParseDataFileLine(record, line);
  } else if (ColumnHolds(line, kKeyColumn, 'A')) {
    ParseAcqOnLine(record, line);
  } else if (ColumnHolds(line, kKeyColumn, 'S')) {
    ParseSampleLine(record, line);
  }
}

}  // namespace data_conv
