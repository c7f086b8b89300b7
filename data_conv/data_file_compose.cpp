#include "data_conv/data_file_compose.h"

#include <algorithm>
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
  // Sized once: the line keeps its storage from report to report.
  line.resize(record.CompoundName.size() + record.NumberText.size() + record.TokenText.size() + 3);
  char* at = line.data();
  for (const std::string* part : {&record.CompoundName, &record.NumberText, &record.TokenText}) {
    at = std::copy(part->begin(), part->end(), at);
    *at++ = part == &record.TokenText ? '\n' : '\t';
  }
}

}  // namespace data_conv
