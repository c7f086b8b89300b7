#include "batch/destination.h"

#include <filesystem>
#include <system_error>

#include "common/native_path.h"
#include "common/path_text.h"
#include "common/temporary_files.h"

namespace batch {

namespace {

// The problem with the folder, or nothing when it can take data files.
std::string MakeFolder(const std::string& destination) {
  std::error_code error;
  const std::filesystem::path folder = common::ToPath(destination);
  if (std::filesystem::is_directory(folder, error)) return {};
  if (std::filesystem::exists(folder, error)) return "not a folder";
  std::filesystem::create_directories(folder, error);
  if (error) return error.message();
  return {};
}

}  // namespace

bool PrepareDestination(const std::string& destination, std::ostream& err) {
  if (const std::string problem = MakeFolder(destination); !problem.empty()) {
    err << "corvane-convert: cannot write data files into " << destination << ": " << problem << '\n' << std::flush;
    return false;
  }
  common::temporary_files::RemoveStale(destination);
  return true;
}

std::string DestinationPrefix(const std::string& destination) {
  return common::EndsInPathSeparator(destination) ? destination : destination + common::SeparatorFor(destination);
}

}  // namespace batch
