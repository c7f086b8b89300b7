#include <filesystem>
#include <system_error>

#include "common/full_path.h"
#include "common/native_path.h"

namespace common {

std::string FullPaths::Of(const std::string& path) const {
  std::error_code error;
  std::filesystem::path given = ToPath(path);
  // "D:rel" and "\rel" are relative too, to a drive's own folder or root.
  if (!given.is_absolute() && !working_folder_.empty()) given = ToPath(working_folder_) / given;
  const std::filesystem::path absolute = std::filesystem::absolute(given, error);
  if (error) return path;
  return FromPath(absolute.lexically_normal());
}

}  // namespace common
