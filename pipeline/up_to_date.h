// When a report needs no conversion: its data file is newer than it and
// whole. A restarted watch and `data --changed` pass over such reports.
#pragma once

#include <string>

namespace batch {

// True when the data file exists, was changed after `report_modified`
// (nanoseconds since 1970, as common::raw_file::Attributes holds it) and is
// whole: not empty, and ending in the CR LF of a line. An empty or cut-short
// file (a power cut, an earlier version) is converted again.
bool DataFileIsNewer(const std::string& data_file, long long report_modified);

// The same for the report at `report`; false when it cannot be looked at.
bool DataFileIsNewer(const std::string& data_file, const std::string& report);

}  // namespace batch
