// Whether this process may list a folder, or add files to one, asked of the
// system without making or changing anything in it.
#pragma once

#include <string>

namespace batch {

// Nothing when `folder` can be listed; else the system's reason.
std::string FolderReadProblem(const std::string& folder);

// Nothing when files can be added to `folder`; else the reason ("not a
// folder", or the system's).
std::string FolderWriteProblem(const std::string& folder);

}  // namespace batch
