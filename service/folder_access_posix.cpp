#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "service/folder_access.h"

namespace batch {

namespace {
std::string Reason(int error) { return std::generic_category().message(error); }
}  // namespace

std::string FolderReadProblem(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Reason(errno);
  ::close(fd);
  return {};
}

std::string FolderWriteProblem(const std::string& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return Reason(errno);
  if (!S_ISDIR(status.st_mode)) return "not a folder";
  // With the effective ids, as the writer's calls will be made; a
  // read-only mount says EROFS.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return Reason(errno);
  return {};
}

}  // namespace batch
