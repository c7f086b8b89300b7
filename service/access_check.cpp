#include "service/access_check.h"

#include <utility>

#include "service/folder_access.h"

namespace batch {

AccessCheck::AccessCheck(std::vector<std::string> folders, std::string destination) {
  for (std::string& folder : folders) watched_.push_back({std::move(folder), false, {}});
  watched_.push_back({std::move(destination), true, {}});
}

std::vector<AccessChange> AccessCheck::Check() { return Changes(true); }

std::vector<AccessChange> AccessCheck::CheckFolders() { return Changes(false); }

std::vector<AccessChange> AccessCheck::Changes(bool with_destination) {
  std::vector<AccessChange> changes;
  for (Watched& watched : watched_) {
    if (watched.write && !with_destination) continue;
    std::string problem = watched.write ? FolderWriteProblem(watched.path) : FolderReadProblem(watched.path);
    if (problem == watched.problem) continue;
    if (!problem.empty()) {
      changes.push_back({false, watched.write
                                    ? "corvane-convert: cannot write data files into " + watched.path + ": " + problem
                                    : "corvane-convert: cannot read the folder " + watched.path + ": " + problem});
    } else {
      changes.push_back({true, watched.write
                                   ? "corvane-convert: data files can be written into " + watched.path + " again"
                                   : "corvane-convert: the folder " + watched.path + " can be read again"});
    }
    watched.problem = std::move(problem);
  }
  return changes;
}

}  // namespace batch
