#include "data_conv/write_data_file.h"

#include <algorithm>
#include <span>

#include "common/file_error.h"
#include "common/path_text.h"
#include "common/text_file_writer.h"
#include "data_conv/output_name.h"
#include "data_conv/report_name.h"
#include "platform/file_error_box.h"

namespace data_conv {

void WriteDataFile(DataConvRecord& record, platform::Backend& ui, const DataFileOptions& options) {
  const std::string& report = record.InputFiles.at(static_cast<std::size_t>(record.CurrentFile));
  const std::string target = DataFilePath(record.DestinationFolder, report);
  try {
    // A data file never takes the place of a report: not of the one it comes
    // from, and not of any other, since a later search would take it for one.
    if (IsReportFileName(common::NamePart(target))) throw common::FileError(target, "a report has that name");
    common::TextFileWriter writer(target);
    writer.NeverReplace(report, "it is the report itself", options.report);
    if (options.replaces_own_output) writer.ReplacesOwnOutput();
    const auto header = std::span(record.HeaderLines).first(5);
    const auto results = std::span(record.ResultLines).first(static_cast<std::size_t>(
        std::clamp(record.ResultLineCount, 0, kResultLineSlots)));
    std::size_t bytes = 0;
    for (const auto& lines : {header, results}) {
      for (const std::string& line : lines) bytes += line.size() + 1;  // each LF becomes CR LF
    }
    writer.Reserve(bytes);
    for (const std::string& line : header) writer.Write(line);
    for (const std::string& line : results) writer.Write(line);
    writer.Commit();
  } catch (...) {
    platform::ShowFileError(ui, target);
  }
}

}  // namespace data_conv
