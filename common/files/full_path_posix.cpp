#include <algorithm>
#include <string_view>

#include "common/files/full_path.h"

namespace common {

namespace {

// True when joining the path to a folder gives a normal path already: it is
// not empty, and it has no empty, "." or ".." step.
bool IsNormalSteps(std::string_view path) {
  if (path.empty()) return false;
  std::size_t start = path.front() == '/' ? 1 : 0;
  for (;;) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view step = path.substr(start, end - start);
    if (step.empty() ? end != path.size() : (step == "." || step == "..")) return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

}  // namespace

std::string FullPaths::Of(const std::string& path) const {
  // The usual path, a folder walk's, without std::filesystem's step by
  // step rebuilding.
  if (IsNormalSteps(path)) {
    if (path.front() == '/') return path;
    if (!working_folder_.empty()) {
      return working_folder_.back() == '/' ? working_folder_ + path : working_folder_ + '/' + path;
    }
  }
  return Normalised(path);
}

}  // namespace common
