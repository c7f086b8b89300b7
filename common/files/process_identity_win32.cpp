/*
 * Tells whether a process runs by trying to open it; a refusal for want of rights does not count
 * as gone, only an invalid number does.
 */
#include <windows.h>

#include "common/files/process_identity.h"

namespace common {

unsigned long ThisProcess() { return GetCurrentProcessId(); }

bool ProcessIsGone(unsigned long process) {
  if (process == 0 || process > 0xFFFFFFFFul) return false;
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  if (handle != nullptr) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_INVALID_PARAMETER;
}

}  // namespace common
