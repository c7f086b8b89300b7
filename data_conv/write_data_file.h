#pragma once

#include "common/raw_file.h"
#include "data_conv/data_conv_record.h"
#include "platform/backend.h"

namespace data_conv {

// What a batch knows of the data file beyond the record.
struct DataFileOptions {
  // A data file of that name was written earlier in the same batch: it is
  // replaced without the write-out that protects a user's file (see
  // common::TextFileWriter::ReplacesOwnOutput).
  bool replaces_own_output = false;
  // Which file the report is, when known: the data file never replaces it.
  common::raw_file::FileId report;
};

// Writes HeaderLines 0 to 4 and ResultLines 0 to ResultLineCount - 1 into
// DestinationFolder, named after InputFiles[CurrentFile]. A failure shows the
// "FileError" box and leaves any file of that name as it was.
void WriteDataFile(DataConvRecord& record, platform::Backend& ui, const DataFileOptions& options = {});

}  // namespace data_conv
