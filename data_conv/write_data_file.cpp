#include "data_conv/write_data_file.h"

#include <algorithm>

#include "common/file_error.h"
#include "common/path_text.h"
#include "common/raw_file.h"
#include "common/text_file_writer.h"
#include "data_conv/output_name.h"
#include "data_conv/report_name.h"
#include "platform/file_error_box.h"

namespace data_conv {

void WriteDataFile(DataConvRecord& record, platform::Backend& ui) {
  const std::string& report = record.InputFiles.at(static_cast<std::size_t>(record.CurrentFile));
  const std::string target = DataFilePath(record.DestinationFolder, report);
  try {
    // A data file never takes the place of a report: not of the one it comes
    // from, and not of any other, since a later search would take it for one.
    if (IsReportFileName(common::NamePart(target))) throw common::FileError(target, "a report has that name");
    if (common::raw_file::SameFile(target, report)) throw common::FileError(target, "it is the report itself");
    common::TextFileWriter writer(target);
    for (int entry = 0; entry <= 4; ++entry) writer.Write(record.HeaderLines[static_cast<std::size_t>(entry)]);
    const int count = std::min(record.ResultLineCount, kResultLineSlots);
    for (int entry = 0; entry < count; ++entry) writer.Write(record.ResultLines[static_cast<std::size_t>(entry)]);
    writer.Commit();
  } catch (...) {
    platform::ShowFileError(ui, target);
  }
}

}  // namespace data_conv
