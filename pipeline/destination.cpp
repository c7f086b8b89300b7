#include "pipeline/destination.h"

#include <filesystem>
#include <system_error>

#include "common/files/native_path.h"
#include "common/files/path_text.h"
#include "common/files/raw_file.h"
#include "common/files/temporary_files.h"
#include "platform/console/printed_text.h"

namespace batch {

namespace {

// The folder a destination names. A '\' at its end counts as a separator
// also where the system's is '/' (a path typed the Windows way on Linux):
// "out\" names the folder out, not one called "out\".
std::string FolderNamed(const std::string& destination) {
  if (!common::EndsInPathSeparator(destination) || common::EndsInSystemSeparator(destination)) return destination;
  std::string folder = destination;
  while (common::EndsInPathSeparator(folder) && !common::EndsInSystemSeparator(folder)) folder.pop_back();
  return folder.empty() ? std::string(1, common::kSystemSeparator) : folder;
}

// The problem with the folder, or nothing when it can take data files;
// with `make`, it is made where it is missing.
std::string FolderProblem(const std::string& given, bool make) {
  const std::string destination = FolderNamed(given);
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
  if (make) return common::raw_file::MakeFolders(destination) ? std::string() : common::raw_file::LastErrorText();
  // The nearest folder above it that is there must be a folder; a root not
  // there (a share not reachable yet) is waited for.
  for (std::string above = common::FolderPart(destination);;) {
    const common::raw_file::Attributes attributes = common::raw_file::AttributesOf(above);
    if (attributes.folder) return {};
    if (attributes.exists) return above + " is not a folder";
    const std::string next = common::FolderPart(above);
    if (next == above || next == ".") return {};
    above = next;
  }
}

// True when there is no `problem`; else false with a line that says it.
bool Usable(const std::string& destination, const std::string& problem, std::ostream& err) {
  if (problem.empty()) return true;
  err << "corvane-convert: cannot write data files into " << platform::PrintedText(destination) << ": "
      << platform::PrintedText(problem) << '\n'
      << std::flush;
  return false;
}

}  // namespace

bool PrepareDestination(const std::string& destination, std::ostream& err) {
  if (!Usable(destination, FolderProblem(destination, true), err)) return false;
  common::temporary_files::RemoveStale(FolderNamed(destination));
  return true;
}

bool DestinationUsable(const std::string& destination, std::ostream& err) {
  return Usable(destination, FolderProblem(destination, false), err);
}

std::string DestinationPrefix(const std::string& destination) {
  const std::string folder = FolderNamed(destination);
  return common::EndsInSystemSeparator(folder) ? folder : folder + common::SeparatorFor(folder);
}

}  // namespace batch
