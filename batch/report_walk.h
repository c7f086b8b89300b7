// Finds the reports under a folder: every file named epatemp.txt (any case),
// in byte-wise order of the full paths, without holding the whole list.
#pragma once

#include <functional>
#include <string>

namespace batch {

// Calls `on_report` with each report path under `folder`, in order, and
// `on_error` with each folder that could not be listed. Folder links are not
// followed.
void WalkReports(const std::string& folder, const std::function<void(const std::string&)>& on_report,
                 const std::function<void(const std::string&)>& on_error);

}  // namespace batch
