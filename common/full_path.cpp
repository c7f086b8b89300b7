#include "common/full_path.h"

#include <filesystem>
#include <system_error>

#include "common/native_path.h"

namespace common {

FullPaths::FullPaths() {
  std::error_code error;
  std::string folder = FromPath(std::filesystem::current_path(error));
  if (!error) working_folder_ = std::move(folder);
}

}  // namespace common
