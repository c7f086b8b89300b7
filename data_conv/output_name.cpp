#include "data_conv/output_name.h"

#include "common/files/path_text.h"
#include "common/text.h"

namespace data_conv {

std::string DataFileStem(std::string path) {
  // The separator and file name (at most 20 characters), then the data
  // folder's extension (the dot and at most 9 more), then the folders above.
  common::Delete(path, static_cast<long long>(common::LastDelimiter(common::kPathSeparators, path)), 20);
  common::Delete(path, static_cast<long long>(common::LastDelimiter(".", path)), 10);
  common::Delete(path, 1, static_cast<long long>(common::LastDelimiter(common::kPathSeparators, path)));
  return path;
}

std::string DataFilePath(const std::string& destination_folder, const std::string& report_path) {
  return destination_folder + DataFileStem(report_path) + ".txt";
}

}  // namespace data_conv
