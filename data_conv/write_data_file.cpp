#include "data_conv/write_data_file.h"

#include <algorithm>
#include <span>

#include "common/files/file_error.h"
#include "common/files/path_text.h"
#include "data_conv/output_name.h"
#include "data_conv/report_name.h"
#include "platform/backend/file_error_box.h"

namespace data_conv {

namespace {
constexpr const char* kReportNameTaken = "a report has that name";
}  // namespace

ReportOutcome WriteDataFile(DataConvRecord& record, platform::Backend& ui, const DataFileOptions& options) {
  const std::string& report = record.InputFiles.at(static_cast<std::size_t>(record.CurrentFile));
  const std::string target = DataFilePath(record.DestinationFolder, report);
  try {
    // A data file never takes the place of a report: not of the one it comes
    // from, and not of any other, since a later search would take it for
    // one; nor through a link that leads to one.
    if (IsReportFileName(common::NamePart(target))) throw common::FileError(target, kReportNameTaken);
    common::TextFileWriter writer(target);
    writer.NeverReplace(report, "it is the report itself", options.report);
    writer.NeverReplaceNamed(IsReportFileName, kReportNameTaken);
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
    if (options.data_hash != nullptr) options.data_hash->Update(writer.Content());
    if (options.staged != nullptr) {
      options.staged->emplace(writer.Stage());
    } else {
      writer.Commit();
    }
    return ReportOutcome::kWritten;
  } catch (const common::FileError& error) {
    platform::ShowFileError(ui, target);
    return error.InUse() ? ReportOutcome::kInUse : ReportOutcome::kFailed;
  } catch (...) {
    platform::ShowFileError(ui, target);
    return ReportOutcome::kFailed;
  }
}

}  // namespace data_conv
