#include "data_conv/find_reports.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/path_text.h"
#include "common/native_path.h"
#include "data_conv/report_name.h"

namespace data_conv {

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string key;  // the name, with a separator after it for a folder
  std::string path;
  bool folder = false;
};

}  // namespace

bool FindReports(const std::string& folder, const std::function<bool(const std::string& path)>& on_report,
                 const std::function<void(const std::string& folder, const std::string& reason)>& on_error) {
  // Sorting the children of a folder by name, with a separator appended to
  // folder names, orders them as their full paths compare byte by byte.
  std::vector<Entry> entries;
  std::error_code error;
  fs::directory_iterator it(common::ToPath(folder), error);
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    const fs::directory_entry& item = *it;
    std::error_code status_error;
    const bool is_folder = item.is_directory(status_error) && !item.is_symlink(status_error);
    const std::string name = common::FromPath(item.path().filename());
    if (!is_folder && !IsReportFileName(name)) continue;
    Entry entry;
    entry.key = is_folder ? name + common::kSystemSeparator : name;
    entry.path = common::FromPath(item.path());
    entry.folder = is_folder;
    entries.push_back(std::move(entry));
  }
  if (error) {
    on_error(folder, error.message());
    return true;
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  for (const Entry& entry : entries) {
    if (!(entry.folder ? FindReports(entry.path, on_report, on_error) : on_report(entry.path))) return false;
  }
  return true;
}

}  // namespace data_conv
