#include <filesystem>
#include <system_error>

#include "common/files/native_path.h"
#include "common/files/raw_file.h"
#include "data_conv/folder_listing.h"
#include "data_conv/report_name.h"

namespace data_conv {

std::string ListFolderPortable(const std::string& folder, std::vector<ListedEntry>& entries,
                               const OnEntryError& on_entry_error) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(common::ToPath(folder), error);
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::string name = common::FromPath(entry.path().filename());
    // The kind comes with the name where the file system tells it; a link
    // is never taken for a folder.
    std::error_code kind_error;
    const bool link = entry.is_symlink(kind_error);
    const bool folder_entry = !kind_error && !link && entry.is_directory(kind_error);
    if (kind_error) {
      // Gone since it was listed: nothing to tell.
      if (kind_error != std::errc::no_such_file_or_directory) {
        on_entry_error(name, common::raw_file::ErrorCodeText(kind_error));
      }
      continue;
    }
    if (folder_entry || IsReportFileName(name)) entries.push_back({std::move(name), folder_entry, std::nullopt});
  }
  return error ? common::raw_file::ErrorCodeText(error) : std::string();
}

}  // namespace data_conv
