/*
 * Tells by modification times alone whether a data file is newer than its report; equal times
 * count as not newer, and a missing file gives false.
 */
#include "batch/up_to_date.h"

#include "common/raw_file.h"

namespace batch {

bool DataFileIsNewer(const std::string& data_file, long long report_modified) {
  const common::raw_file::Attributes data = common::raw_file::AttributesOf(data_file);
  return data.exists && data.modified > report_modified;
}

bool DataFileIsNewer(const std::string& data_file, const std::string& report) {
  const common::raw_file::Attributes attributes = common::raw_file::AttributesOf(report);
  return attributes.exists && DataFileIsNewer(data_file, attributes.modified);
}

}  // namespace batch
