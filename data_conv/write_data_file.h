#pragma once

#include <optional>

#include "common/files/raw_file.h"
#include "common/sha256.h"
#include "common/files/text_file_writer.h"
#include "data_conv/data_conv_record.h"
#include "data_conv/report_outcome.h"
#include "platform/backend/backend.h"

namespace data_conv {

// What a batch knows of the data file beyond the record.
struct DataFileOptions {
  // Which file the report is, when known: the data file never replaces it.
  common::raw_file::FileId report;
  // When set, the data file is written but not named: it is handed over
  // here, for the caller to make it durable together with others and give
  // it its name (see common::StagedFile).
  std::optional<common::StagedFile>* staged = nullptr;
  // When set, every byte of the report goes into `report_hash` as it is
  // read, the rest after the table too, and `report_read` gets its size and
  // modification time when it was opened: what a record of the conversion
  // keeps.
  common::Sha256* report_hash = nullptr;
  common::raw_file::Attributes* report_read = nullptr;
  // When set, the data file's bytes go into it.
  common::Sha256* data_hash = nullptr;
  // When set, a report whose size or modification time changed while it
  // was read is not converted: this turns true, no data file is written,
  // and the outcome is kFailed with no notice of its own (what was shown
  // while it was read is of bytes in flux).
  bool* changed_while_read = nullptr;
};

// Writes HeaderLines 0 to 4 and ResultLines 0 to ResultLineCount - 1 into
// DestinationFolder, named after InputFiles[CurrentFile], durably: kWritten
// (or handed over). A failure shows the "FileError" box and leaves any file
// of that name as it was: kFailed, or kInUse when another program holding
// the file open was the reason.
ReportOutcome WriteDataFile(DataConvRecord& record, platform::Backend& ui, const DataFileOptions& options = {});

}  // namespace data_conv
