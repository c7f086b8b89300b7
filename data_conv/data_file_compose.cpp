#include "data_conv/data_file_compose.h"

#include <cstring>
#include <string>
#include <string_view>

namespace data_conv {

namespace {
std::string Line(std::string_view value) {
  std::string line(value);
  line += '\n';
  return line;
}
}  // namespace

void ComposeHeaderLines(DataConvRecord& record) {
  record.HeaderLines[0] = kDataFileTitle;
  record.HeaderLines[1] = Line(record.AcqOnText.View());
  record.HeaderLines[2] = Line(record.DataFileText.View());
  record.HeaderLines[3] = Line(record.SampleText.View());
  record.HeaderLines[4] = Line(record.MiscText.View());
}

void ComposeResultLine(DataConvRecord& record, int entry) {
  std::string& line = record.ResultLines.at(static_cast<std::size_t>(entry));
  const std::string& name = record.CompoundName;
  const std::string& number = record.NumberText;
  const std::string& token = record.TokenText;
  // Sized once; the line keeps its storage from one report to the next.
  line.resize(name.size() + number.size() + token.size() + 3);
  char* at = line.data();
  std::memcpy(at, name.data(), name.size());
  at += name.size();
  *at++ = '\t';
  std::memcpy(at, number.data(), number.size());
  at += number.size();
  *at++ = '\t';
  std::memcpy(at, token.data(), token.size());
  at[token.size()] = '\n';
}

}  // namespace data_conv
