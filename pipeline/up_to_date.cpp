#include "pipeline/up_to_date.h"

#include "common/files/raw_file.h"

namespace batch {

namespace {

// Whether the file of `size` bytes at `path` ends in CR LF.
bool EndsInLineEnd(const std::string& path, long long size) {
  if (size < 2) return false;
  const int fd = common::raw_file::OpenForReading(path);
  if (fd == common::raw_file::kInvalid) return false;
  char end[2] = {};
  const bool whole = common::raw_file::ReadAt(fd, end, sizeof end, size - 2) == 2 && end[0] == '\r' && end[1] == '\n';
  common::raw_file::Close(fd);
  return whole;
}

}  // namespace

bool DataFileIsNewer(const std::string& data_file, long long report_modified) {
  const common::raw_file::Attributes data = common::raw_file::AttributesOf(data_file);
  return data.exists && data.modified > report_modified && EndsInLineEnd(data_file, data.size);
}

bool DataFileIsNewer(const std::string& data_file, const std::string& report) {
  const common::raw_file::Attributes attributes = common::raw_file::AttributesOf(report);
  return attributes.exists && DataFileIsNewer(data_file, attributes.modified);
}

}  // namespace batch
