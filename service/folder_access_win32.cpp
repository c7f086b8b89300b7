#include <windows.h>

#include "service/folder_access.h"
#include "service/system_message_win32.h"
#include "common/files/native_path.h"

namespace batch {

namespace {

// Opens the folder with the one right asked for: the file system (a
// server's, for a share) checks it against the folder's access list as it
// will for the real calls.
std::string Problem(const std::string& folder, DWORD access) {
  const HANDLE handle = CreateFileW(common::SystemPath(folder).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemMessage(GetLastError());
  BY_HANDLE_FILE_INFORMATION information{};
  const bool is_folder =
      GetFileInformationByHandle(handle, &information) && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(handle);
  return is_folder ? std::string() : "not a folder";
}

}  // namespace

std::string FolderReadProblem(const std::string& folder) { return Problem(folder, FILE_LIST_DIRECTORY); }

std::string FolderWriteProblem(const std::string& folder) { return Problem(folder, FILE_ADD_FILE); }

}  // namespace batch
