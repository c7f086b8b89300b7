#include "data_conv/convert_report_file.h"

#include <string_view>

#include "common/files/file_error.h"
#include "common/files/line_reader.h"
#include "common/messages.h"
#include "data_conv/columns.h"
#include "data_conv/data_file_compose.h"
#include "data_conv/header_parse.h"
#include "data_conv/row_parse.h"
#include "platform/backend/file_error_box.h"

namespace data_conv {

namespace {

constexpr int kHeaderLineLimit = 50;  // the first row must come within these
constexpr int kMarkerColumn = 5;

void ResetPerReport(DataConvRecord& record) {
  for (auto& line : record.ResultLines) line.clear();
  for (auto& line : record.HeaderLines) line.clear();
  record.DataFileText.Clear();
  record.AcqOnText.Clear();
  record.SampleText.Clear();
  record.MiscText.Clear();
}

void ShowMessage(platform::Backend& ui, const std::string& text) {
  ui.MessageBox(text, common::kMessageCaption, platform::MB_OK);
}

// Stores one table line as the next result line, if it is a compound row
// and there is room; tells once when a row finds no room.
void AddRow(DataConvRecord& record, std::string_view line, const std::string& path, bool& told_overflow,
            platform::Backend& ui) {
  if (!IsCompoundRow(line)) return;
  if (record.NextResultLine >= kResultLineSlots) {
    if (!told_overflow) {
      ShowMessage(ui, "File:\n" + path + "\nhas more than 149 compounds; only the first 149 were converted");
      told_overflow = true;
    }
    return;
  }
  ParseCompoundName(record, line);
  ParseCompoundFields(record, line);
  ComposeResultLine(record, record.NextResultLine);
  ++record.NextResultLine;
}

}  // namespace

ReportOutcome ConvertReportFile(DataConvRecord& record, const std::string& path, platform::Backend& ui,
                                const DataFileOptions& options) {
  ResetPerReport(record);
  DataFileOptions write_options = options;
  ReportOutcome read = ReportOutcome::kWritten;
  try {
    common::LineReader reader(path);
    write_options.report = reader.Opened().id;
    if (options.report_hash != nullptr) reader.Hash(options.report_hash);
    std::string_view piece;
    std::string_view line;
    bool valid = true;
    for (int lines_read = 1;; ++lines_read) {
      line = reader.ReadLine(piece) ? common::LineColumns(piece) : std::string_view();
      if (lines_read > kHeaderLineLimit) {
        valid = false;
        read = ReportOutcome::kNotValid;
        ShowMessage(ui, common::NotValidText(path));
      }
      ParseHeaderLine(record, line);
      if (ColumnHolds(line, kMarkerColumn, '1') || !valid) break;
    }

    ComposeHeaderLines(record);

    if (valid) {
      record.ResultLines[0] = kCompoundTitle;
      record.NextResultLine = 1;
      bool told_overflow = false;
      AddRow(record, line, path, told_overflow, ui);
      bool reached_marker = false;
      record.InCompoundTable = 1;
      while (record.InCompoundTable == 1) {
        if (!reader.ReadLine(piece)) {
          record.InCompoundTable = 0;
        } else if (ColumnHolds(common::LineColumns(piece), kMarkerColumn, '-')) {
          record.InCompoundTable = 0;
          reached_marker = true;
        } else {
          AddRow(record, common::LineColumns(piece), path, told_overflow, ui);
        }
      }
      // Every row read is written, also when the file ended before the marker.
      record.ResultLineCount = record.NextResultLine;
      if (!reached_marker) {
        read = ReportOutcome::kEndedEarly;
        ShowMessage(ui, "End of file:\n" + path + "\nreached before expected");
      }
    }
    if (options.report_hash != nullptr) reader.ReadToEnd();
    if (options.changed_while_read != nullptr && reader.Changed()) {
      *options.changed_while_read = true;
      record.InCompoundTable = 0;
      return ReportOutcome::kFailed;
    }
    // Read whole: what a record of the conversion tells of the report.
    if (options.report_read != nullptr) *options.report_read = reader.Opened();
    reader.Close();
  } catch (const common::FileError& error) {
    // A report that cannot be read writes no data file, so that an earlier
    // good one of the same name survives.
    record.InCompoundTable = 0;
    platform::ShowFileError(ui, path);
    return error.InUse() ? ReportOutcome::kInUse : ReportOutcome::kFailed;
  } catch (...) {
    record.InCompoundTable = 0;
    platform::ShowFileError(ui, path);
    return ReportOutcome::kFailed;
  }
  const ReportOutcome written = WriteDataFile(record, ui, write_options);
  return written == ReportOutcome::kWritten ? read : written;
}

}  // namespace data_conv
