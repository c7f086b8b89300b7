#include "common/files/full_path.h"

#include <filesystem>
#include <system_error>

#include "common/files/native_path.h"

namespace common {

FullPaths::FullPaths() {
  std::error_code error;
  std::string folder = FromPath(std::filesystem::current_path(error));
  if (!error) working_folder_ = std::move(folder);
}

std::string FullPaths::Normalised(const std::string& path) const {
  std::error_code error;
  std::filesystem::path given = ToPath(path);
  // On Windows "D:rel" and "\rel" are relative too, to a drive's own folder
  // or root.
  if (!given.is_absolute() && !working_folder_.empty()) given = ToPath(working_folder_) / given;
  const std::filesystem::path absolute = std::filesystem::absolute(given, error);
  if (error) return path;
  return FromPath(absolute.lexically_normal());
}

}  // namespace common
