#include "data_conv/find_reports.h"

#include <algorithm>
#include <vector>

#include "common/path_text.h"
#include "data_conv/report_name.h"

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "common/raw_file.h"
#else
#include <filesystem>
#include <system_error>

#include "common/native_path.h"
#endif

namespace data_conv {

namespace {

// A child worth a visit: a folder, or a file (or link) with the report's
// name. Sorting the children of a folder by key, a folder's name with a
// separator after it, orders them as their full paths compare byte by byte.
struct Entry {
  std::string key;
  bool folder = false;

  std::string_view Name() const {
    return folder ? std::string_view(key).substr(0, key.size() - 1) : std::string_view(key);
  }
  bool operator<(const Entry& other) const { return key < other.key; }
};

Entry MakeEntry(std::string_view name, bool folder) {
  Entry entry{std::string(name), folder};
  if (folder) entry.key += common::kSystemSeparator;
  return entry;
}

using OnReport = std::function<bool(const std::string& path)>;
using OnError = std::function<void(const std::string& folder, const std::string& reason)>;

#if defined(__linux__)

// The walk reads each folder through a descriptor, opening every subfolder
// relative to its parent: one open, the listing calls and one close per
// folder, and the kind of each entry comes with its name. The descriptors of
// the folders above are held while their children are visited, up to a
// depth; below it, folders are opened by their full paths.
constexpr int kHeldLevels = 64;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class Walk {
 public:
  Walk(const OnReport& on_report, const OnError& on_error) : on_report_(on_report), on_error_(on_error) {}

  // Visits the folder `open_name` names relative to `at`; `path` is how the
  // caller sees it. False when on_report stopped the walk.
  bool Visit(int at, const std::string& open_name, const std::string& path, bool follow, int depth) {
    Descriptor folder(::openat(at, open_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
    if (folder.Get() < 0) {
      on_error_(path, common::raw_file::ErrorText(errno));
      return true;
    }
    std::vector<Entry> entries;
    if (const int error = List(folder.Get(), entries); error != 0) {
      on_error_(path, common::raw_file::ErrorText(error));
      return true;
    }
    std::sort(entries.begin(), entries.end());
    const bool hold = depth < kHeldLevels;
    if (!hold) folder.Close();
    for (const Entry& entry : entries) {
      // On Linux a backslash at the end of a folder's name is part of the name.
      std::string child = path;
      if (child.empty() || child.back() != '/') child += '/';
      child += entry.Name();
      if (entry.folder) {
        const std::string name(entry.Name());
        if (!Visit(hold ? folder.Get() : AT_FDCWD, hold ? name : child, child, false, depth + 1)) return false;
      } else if (!on_report_(child)) {
        return false;
      }
    }
    return true;
  }

 private:
  // The folders and reports in the folder `fd`: 0, or the error number.
  int List(int fd, std::vector<Entry>& entries) {
    constexpr std::size_t kNameAt = offsetof(struct dirent64, d_name);
    for (;;) {
      const long filled = ::syscall(SYS_getdents64, fd, buffer_.data(), buffer_.size());
      if (filled < 0 && errno == EINTR) continue;
      if (filled < 0) return errno;
      if (filled == 0) return 0;
      const auto end = static_cast<std::size_t>(filled);
      for (std::size_t at = 0; at + kNameAt <= end;) {
        unsigned short length = 0;
        unsigned char type = DT_UNKNOWN;
        std::memcpy(&length, buffer_.data() + at + offsetof(struct dirent64, d_reclen), sizeof length);
        std::memcpy(&type, buffer_.data() + at + offsetof(struct dirent64, d_type), sizeof type);
        if (length <= kNameAt || at + length > end) break;
        const char* name_start = buffer_.data() + at + kNameAt;
        const std::string_view name(name_start, ::strnlen(name_start, length - kNameAt));
        at += length;
        if (name == "." || name == "..") continue;
        bool folder = type == DT_DIR;
        if (type == DT_UNKNOWN) {
          // Some file systems do not tell; a link is never taken for a folder.
          struct stat status {};
          const std::string copy(name);
          folder = ::fstatat(fd, copy.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        if (folder || IsReportFileName(name)) entries.push_back(MakeEntry(name, folder));
      }
    }
  }

  const OnReport& on_report_;
  const OnError& on_error_;
  std::vector<char> buffer_ = std::vector<char>(32 * 1024);  // one listing at a time
};

#else

bool Visit(const std::string& folder, const OnReport& on_report, const OnError& on_error) {
  namespace fs = std::filesystem;
  struct Found {
    Entry entry;
    std::string path;
    bool operator<(const Found& other) const { return entry < other.entry; }
  };
  std::vector<Found> children;
  std::error_code error;
  fs::directory_iterator it(common::ToPath(folder), error);
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    const fs::directory_entry& item = *it;
    // The link's own status: a link to a folder is no folder here.
    std::error_code status_error;
    const bool is_folder = fs::is_directory(item.symlink_status(status_error));
    const std::string name = common::FromPath(item.path().filename());
    if (is_folder || IsReportFileName(name)) children.push_back({MakeEntry(name, is_folder), common::FromPath(item.path())});
  }
  if (error) {
    on_error(folder, error.message());
    return true;
  }
  std::sort(children.begin(), children.end());
  for (const Found& child : children) {
    if (!(child.entry.folder ? Visit(child.path, on_report, on_error) : on_report(child.path))) return false;
  }
  return true;
}

#endif

}  // namespace

bool FindReports(const std::string& folder, const OnReport& on_report, const OnError& on_error) {
#if defined(__linux__)
  return Walk(on_report, on_error).Visit(AT_FDCWD, folder, folder, true, 0);
#else
  return Visit(folder, on_report, on_error);
#endif
}

}  // namespace data_conv
