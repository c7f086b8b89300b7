/*
 * Walks a folder tree depth first and hands each report found to a callback, in sorted order. Walk
 * lists one folder, sorts its children and then reports files or descends into subfolders as it
 * meets them. A false answer from on_report travels up through all levels and ends the search,
 * whereas a folder that cannot be listed is reported and passed over. The public functions are
 * thin layers over that walk.
 */
#include "data_conv/find_reports.h"

#include <algorithm>
#include <vector>

#include "common/files/native_path.h"
#include "common/files/path_text.h"
#include "common/files/raw_file.h"

namespace data_conv {

namespace {

// Sorting the children of a folder by key, a folder's name with a separator
// after it, orders them as their full paths compare byte by byte.
struct Child {
  // The separator matters when one name begins another: "a-b/" sorts before "a/" because '-' is
  // less than '/', while the bare names would sort the other way round.
  std::string key;
  ListedEntry entry;
  bool operator<(const Child& other) const { return key < other.key; }
};

class Walk {
 public:
  // Keeps a reference only, so the search must outlive the walk.
  explicit Walk(const ReportSearch& search) : search_(search) {}

  // Visits the folder that `path` names for the user and `system` for the
  // system's calls. False when on_report stopped the walk.
  bool Visit(const std::string& path, const std::string& system) {
    if (search_.on_folder) search_.on_folder(path);
    std::vector<ListedEntry> entries;
    const std::string problem = search_.list(system, entries, [&](const std::string& name, const std::string& reason) {
      search_.on_error(common::JoinPath(path, name), reason);
    });
    if (!problem.empty()) {
      search_.on_error(path, problem);
      // True lets the walk go on with the folder's siblings; entries listed before the failure are
      // dropped.
      return true;
    }
    std::vector<Child> children;
    children.reserve(entries.size());
    for (ListedEntry& entry : entries) {
      std::string key = entry.name;
      if (entry.folder) key += common::kSystemSeparator;
      children.push_back({std::move(key), std::move(entry)});
    }
    std::sort(children.begin(), children.end());
    for (const Child& child : children) {
      const std::string child_path = common::JoinPath(path, child.entry.name);
      if (child.entry.folder) {
        if (!Visit(child_path, common::JoinPath(system, child.entry.name))) return false;
        continue;
      }
      // The report points into `child_path` and `children`, so a callback that needs the path or
      // attributes later must copy them.
      const FoundReport report{child_path, child.entry.attributes ? &*child.entry.attributes : nullptr};
      if (!search_.on_report(report)) return false;
    }
    return true;
  }

 private:
  const ReportSearch& search_;
};

}  // namespace

bool FindReports(const std::string& folder, const ReportSearch& search) {
  return Walk(search).Visit(folder, common::SystemPathText(folder));
}

bool FindReports(const std::string& folder, const std::function<bool(const std::string& path)>& on_report,
                 const std::function<void(const std::string& path, const std::string& reason)>& on_error) {
  ReportSearch search;
  search.on_report = [&](const FoundReport& report) { return on_report(report.path); };
  search.on_error = on_error;
  return FindReports(folder, search);
}

bool ForEachReport(const std::string& path, const std::function<bool(const std::string& path)>& on_report,
                   const std::function<void(const std::string& path, const std::string& reason)>& on_error) {
  // A path that is no folder goes to on_report whatever its file name, without the name test that
  // a folder's entries pass through.
  return common::raw_file::AttributesOf(path).folder ? FindReports(path, on_report, on_error) : on_report(path);
}

}  // namespace data_conv
