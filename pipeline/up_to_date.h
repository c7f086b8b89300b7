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

// For a report changed at `report_modified` (as above) that is dated a
// minute or more after now, so that the data file written from it now is
// older than it and every restart converts it again: the text of the
// notice that says so, naming the report `report`. Empty otherwise.
std::string FutureDateNotice(const std::string& report, long long report_modified);

}  // namespace batch
