/*
 * Builds the finished text lines from values already parsed into the record. A line carries its
 * own line feed, the title constant included, so a writer can put them out one after another.
 */
#include "data_conv/data_file_compose.h"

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

// Name "Benzene", number "1234" and token "5.67" give "Benzene", tab, "1234", tab, "5.67". An
// entry outside ResultLines makes at() throw.
void ComposeResultLine(DataConvRecord& record, int entry) {
  std::string& line = record.ResultLines.at(static_cast<std::size_t>(entry));
  const std::string& name = record.CompoundName;
  const std::string& number = record.NumberText;
  const std::string& token = record.TokenText;
  // The line keeps its storage from one report to the next.
  line.assign(name).append(1, '\t').append(number).append(1, '\t').append(token).append(1, '\n');
}

}  // namespace data_conv
