// Converts one report, epatemp.txt, into one data file.
#pragma once

#include <string>

#include "data_conv/data_conv_record.h"
#include "data_conv/write_data_file.h"
#include "platform/backend.h"

namespace data_conv {

// Reads the report at `path` into the record and writes its data file into
// DestinationFolder with `options`; CurrentFile must name the slot of
// InputFiles holding the same path. Problems are shown in message boxes; it
// always returns.
void ConvertReportFile(DataConvRecord& record, const std::string& path, platform::Backend& ui,
                       const DataFileOptions& options = {});

}  // namespace data_conv
