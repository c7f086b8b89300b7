#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/full_path.h"
#include "common/native_path.h"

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
  std::error_code error;
  std::filesystem::path given = ToPath(path);
  if (!given.is_absolute() && !working_folder_.empty()) given = ToPath(working_folder_) / given;
  const std::filesystem::path absolute = std::filesystem::absolute(given, error);
  if (error) return path;
  return FromPath(absolute.lexically_normal());
}

}  // namespace common
