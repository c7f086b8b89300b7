// Converts one report, epatemp.txt, into one data file.
#pragma once

#include <string>

#include "data_conv/data_conv_record.h"
#include "data_conv/report_outcome.h"
#include "data_conv/write_data_file.h"
#include "platform/backend/backend.h"

namespace data_conv {

// Reads the report at `path` into the record and writes its data file into
// DestinationFolder with `options`. The data file is named after
// InputFiles[CurrentFile], which holds the same report: the path picked in
// the window, the full path in the batch, where `path` is as given. Problems are shown in message boxes; it
// always returns, telling what the conversion came to.
ReportOutcome ConvertReportFile(DataConvRecord& record, const std::string& path, platform::Backend& ui,
                                const DataFileOptions& options = {});

}  // namespace data_conv
