// Finds the reports under a folder: every file named epatemp.txt (any case),
// in byte-wise order of the full paths, without holding the whole list.
// Links to folders are not followed; links to files are taken like files.
#pragma once

#include <functional>
#include <string>

namespace data_conv {

// Calls `on_report` with each report path under `folder`, in order, until it
// returns false, and `on_error` with each folder that could not be listed
// and the reason. False when `on_report` stopped the search.
bool FindReports(const std::string& folder, const std::function<bool(const std::string& path)>& on_report,
                 const std::function<void(const std::string& folder, const std::string& reason)>& on_error);

}  // namespace data_conv
