#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/raw_file.h"
#include "data_conv/folder_listing.h"
#include "data_conv/report_name.h"

namespace data_conv {

namespace {

class Folder {
 public:
  explicit Folder(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~Folder() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  DIR* Get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace

// readdir gives the kind of each entry with its name where the file system
// tells it: no call per entry, and none of std::filesystem's per folder.
std::string ListFolder(const std::string& folder, std::vector<ListedEntry>& entries,
                       const OnEntryError& on_entry_error) {
  const Folder listing(folder);
  if (listing.Get() == nullptr) return common::raw_file::ErrorText(errno);
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(listing.Get());
    if (entry == nullptr) return errno == 0 ? std::string() : common::raw_file::ErrorText(errno);
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      // Some file systems do not tell; a link is never taken for a folder.
      struct stat status {};
      if (::fstatat(::dirfd(listing.Get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) on_entry_error(std::string(name), common::raw_file::ErrorText(errno));
        continue;
      }
      is_folder = S_ISDIR(status.st_mode);
    }
    if (is_folder || IsReportFileName(name)) entries.push_back({std::string(name), is_folder, std::nullopt});
  }
}

}  // namespace data_conv
