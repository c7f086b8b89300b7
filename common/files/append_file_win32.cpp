#include "common/files/append_file.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "common/files/native_path.h"
#include "common/files/raw_file.h"

namespace common {

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// An OVERLAPPED that points at `offset`; both halves all ones mean the end
// of the file.
OVERLAPPED At(unsigned long long offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}
constexpr unsigned long long kEndOfFile = ~0ull;

// The byte whose lock writers take, far beyond any end of the file: a lock
// there keeps nobody from reading or writing the file's bytes.
constexpr unsigned long long kLockByte = 1ull << 62;

// Takes the file's lock, waiting at most about a second for another writer
// to let go; false when it could not be had.
bool Lock(HANDLE file) {
  for (int tries = 0; tries < 1000; ++tries) {
    OVERLAPPED at = At(kLockByte);
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
    if (GetLastError() != ERROR_LOCK_VIOLATION) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void Unlock(HANDLE file) {
  OVERLAPPED at = At(kLockByte);
  UnlockFileEx(file, 0, 1, 0, &at);
}

}  // namespace

AppendFile::~AppendFile() { Close(); }

void AppendFile::Close() {
  if (handle_ == kClosed) return;
  CloseHandle(Handle(handle_));
  handle_ = kClosed;
}

bool AppendFile::Open(const std::string& path, std::string& reason) {
  Close();
  const std::wstring system_path = SystemPath(path);
  // Append access without write access: the system itself puts every write
  // at the end, and an access list that grants only appending suffices.
  // Read access, where granted, only to look at the last byte. Others may
  // read and append too, but not rename or remove the file meanwhile.
  const auto open = [&](DWORD access) {
    return CreateFileW(system_path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE file = open(FILE_APPEND_DATA | FILE_READ_DATA);
  const bool readable = file != INVALID_HANDLE_VALUE;
  if (!readable && GetLastError() == ERROR_ACCESS_DENIED) file = open(FILE_APPEND_DATA);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(system_path.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    reason = folder ? raw_file::NotRegularText(true) : raw_file::WindowsErrorText(error);
    return false;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    reason = raw_file::NotRegularText(false);
    CloseHandle(file);
    return false;
  }
  // Windows refuses a file set read-only by itself; wine run as root opens
  // it all the same.
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    reason = raw_file::WindowsErrorText(ERROR_ACCESS_DENIED);
    CloseHandle(file);
    return false;
  }
  // Under the lock, so that a line another writer is adding counts only
  // once it is whole.
  char last = '\n';
  if (readable) {
    const bool locked = Lock(file);
    LARGE_INTEGER size{};
    DWORD got = 0;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
      OVERLAPPED at = At(static_cast<unsigned long long>(size.QuadPart - 1));
      if (!ReadFile(file, &last, 1, &got, &at) || got != 1) last = '\n';
    }
    if (locked) Unlock(file);
  }
  ends_inside_line_ = last != '\n';
  readable_ = readable;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool AppendFile::Append(std::string_view bytes, std::string& reason, bool& partly) {
  // The system puts each write at the end, but on a network share or under
  // wine two handles' writes may still meet; the lock keeps them apart. A
  // file that cannot be locked is written all the same.
  const HANDLE file = Handle(handle_);
  const bool locked = Lock(file);
  const bool written = Write(bytes, reason, partly);
  if (locked) Unlock(file);
  return written;
}

bool AppendFile::AppendAfter(const std::function<std::string(const End&)>& make, std::string& reason,
                             bool& partly) {
  const HANDLE file = Handle(handle_);
  const bool locked = Lock(file);
  LARGE_INTEGER size{};
  const std::string bytes = make(GetFileSizeEx(file, &size) ? EndAt(size.QuadPart) : End{});
  const bool written = Write(bytes, reason, partly);
  if (locked) Unlock(file);
  return written;
}

bool AppendFile::Write(std::string_view bytes, std::string& reason, bool& partly) {
  partly = false;
  const HANDLE file = Handle(handle_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    constexpr std::size_t kMost = 1u << 30;
    const std::size_t chunk = bytes.size() - done < kMost ? bytes.size() - done : kMost;
    DWORD written = 0;
    OVERLAPPED at = At(kEndOfFile);
    const bool wrote = WriteFile(file, bytes.data() + done, static_cast<DWORD>(chunk), &written, &at);
    if (!wrote || written == 0) {
      reason = raw_file::WindowsErrorText(wrote ? ERROR_DISK_FULL : GetLastError());
      partly = done > 0;
      break;
    }
    done += written;
  }
  return done == bytes.size();
}

bool AppendFile::Sync(std::string& reason) {
  if (!FlushFileBuffers(Handle(handle_))) {
    reason = raw_file::WindowsErrorText(GetLastError());
    return false;
  }
  return true;
}

bool AppendFile::StillAt(const std::string& /*path*/) const { return true; }  // nobody may rename or remove it

}  // namespace common
