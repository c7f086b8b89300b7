#include "batch/destination.h"

#include <filesystem>
#include <system_error>

#include "common/native_path.h"
#include "common/path_text.h"

namespace batch {

std::string PrepareDestination(const std::string& destination) {
  std::error_code error;
  const std::filesystem::path folder = common::ToPath(destination);
  if (std::filesystem::is_directory(folder, error)) return {};
  if (std::filesystem::exists(folder, error)) return "not a folder";
  std::filesystem::create_directories(folder, error);
  if (error) return error.message();
  return {};
}

std::string DestinationPrefix(const std::string& destination) {
  return common::EndsInPathSeparator(destination) ? destination : destination + common::kSystemSeparator;
}

}  // namespace batch
