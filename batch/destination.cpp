#include "batch/destination.h"

#include <filesystem>
#include <system_error>

#include "common/native_path.h"
#include "common/path_text.h"
#include "common/raw_file.h"
#include "common/temporary_files.h"
#include "platform/console/printed_text.h"

namespace batch {

namespace {

// The problem with the folder, or nothing when it can take data files.
std::string MakeFolder(const std::string& destination) {
  if (std::string problem = common::PathNameProblem(destination); !problem.empty()) return problem;
  const common::raw_file::Attributes folder = common::raw_file::AttributesOf(destination);
  if (folder.folder) return {};
  if (folder.exists) return "not a folder";
  std::error_code error;
  const std::filesystem::path path = common::SystemFsPath(destination);
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
    // A link to a folder that is not there (an unmounted share, say) is not
    // made into one here.
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    return "it is a link to " + common::FromPath(target) + ", which does not exist";
  }
  if (!common::raw_file::MakeFolders(destination)) return common::raw_file::LastErrorText();
  return {};
}

}  // namespace

bool PrepareDestination(const std::string& destination, std::ostream& err) {
  if (const std::string problem = MakeFolder(destination); !problem.empty()) {
    err << "corvane-convert: cannot write data files into " << platform::PrintedText(destination) << ": "
        << platform::PrintedText(problem) << '\n'
        << std::flush;
    return false;
  }
  common::temporary_files::RemoveStale(destination);
  return true;
}

std::string DestinationPrefix(const std::string& destination) {
  return common::EndsInPathSeparator(destination) ? destination : destination + common::SeparatorFor(destination);
}

}  // namespace batch
