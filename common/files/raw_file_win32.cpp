/*
 * Reads, writes, flushes, names and identifies files through the Win32 API. The ints passed about
 * as descriptors are kernel handles, converted by HandleOf and FdOf and not known to the C
 * runtime. A failing call notes its reason for the calling thread, and the LastError functions
 * read that note, so ask them before another call on the same thread fails. A temporary file is
 * marked for deletion from its creation until RenameOpen gives it its final name, so it must stay
 * open until then. Unnamed files and flushes of a whole file system are answered as not supported.
 */
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "common/files/native_path.h"
#include "common/files/raw_file.h"

namespace common::raw_file {

namespace {

// ReadFile and WriteFile take a 32-bit count. Without this cap of 1 GiB per call, a size of
// exactly 4 GiB would be cast to 0.
constexpr DWORD kMaxTransfer = 1u << 30;
constexpr const char* kNotRegular = "Not a regular file";
// FILETIME counts 100 ns steps from 1601; Attributes count nanoseconds from 1970.
constexpr long long kFileTimeTo1970 = 116444736000000000LL;

// The last failure on this thread: a Windows error, an errno value, or a
// reason of our own.
enum class Kind { kWindows, kErrno, kOwn };
// Only the value that belongs to t_kind is current; the others may be left from earlier failures,
// so each test looks at t_kind first. Success does not clear the note.
thread_local Kind t_kind = Kind::kWindows;
thread_local DWORD t_windows = 0;
thread_local int t_errno = 0;
thread_local const char* t_reason = nullptr;

// Returns false so that a caller can write `call || Fail()`, or `Fail(error), kInvalid` where it
// returns a descriptor.
bool Fail(DWORD error) {
  t_kind = Kind::kWindows;
  t_windows = error;
  return false;
}
// Call it straight after the failing API call: any call in between may change GetLastError.
bool Fail() { return Fail(GetLastError()); }
bool FailErrno(int error) {
  t_kind = Kind::kErrno;
  t_errno = error;
  return false;
}
// Keeps the pointer, not a copy, so the reason must outlive the note, as a string constant does.
bool FailOwn(const char* reason) {
  t_kind = Kind::kOwn;
  t_reason = reason;
  return false;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }
// Kernel handles fit 32 bits on 64-bit Windows, so that they may pass between
// 32- and 64-bit processes; so they fit an int.
int FdOf(HANDLE handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

// A FILETIME of 116444736010000000 is 10000000 steps past 1970, which gives 1000000000 ns, one
// second.
long long NanosecondsOf(const FILETIME& time) {
  const auto ticks = (static_cast<long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - kFileTimeTo1970) * 100;
}

FileId IdFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return {true, info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Marks the open file to be deleted once its last handle closes, or clears
// the mark.
void MarkForDeletion(HANDLE handle, bool deleted) {
  // The handle needs DELETE access. The result is not looked at: where the mark is refused, the
  // file stays an ordinary one.
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deleted ? TRUE : FALSE)};
  SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

// Windows has no permission bits, so the mode only reflects the read-only attribute: 0444 with it,
// 0666 without. MayReplace relies on this.
Attributes AttributesFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  Attributes attributes;
  attributes.exists = true;
  attributes.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  attributes.regular = !attributes.folder && (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  attributes.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  attributes.size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                                           info.nFileSizeLow);
  attributes.modified = NanosecondsOf(info.ftLastWriteTime);
  attributes.id = IdFrom(info);
  return attributes;
}

// The identity of the file `path` names, opened for no access at all, which
// any other opener allows.
FileId IdOfPath(const std::string& path) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, so folders have an identity
  // too.
  HANDLE handle = CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Fail();
    return {};
  }
  const FileId id = IdOf(FdOf(handle));
  CloseHandle(handle);
  return id;
}

}  // namespace

// The system allocates the text, hence LocalFree. Inserts are ignored because no arguments are
// passed for placeholders such as %1. The line end that system messages carry is trimmed, and a
// code without a text becomes "Windows error" and its number.
std::string WindowsErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) return "Windows error " + std::to_string(error);
  return Narrow(message);
}

std::string ErrorCodeText(const std::error_code& error) {
  return error.category() == std::system_category() ? WindowsErrorText(static_cast<unsigned long>(error.value()))
                                                    : error.message();
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::string LastErrorText() {
  switch (t_kind) {
    case Kind::kErrno:
      return ErrorText(t_errno);
    case Kind::kOwn:
      return t_reason;
    case Kind::kWindows:
      break;
  }
  return WindowsErrorText(t_windows);
}

bool LastErrorIsInUse() {
  return t_kind == Kind::kWindows && (t_windows == ERROR_SHARING_VIOLATION || t_windows == ERROR_LOCK_VIOLATION);
}

bool LastErrorIsMissing() {
  return t_kind == Kind::kWindows && (t_windows == ERROR_FILE_NOT_FOUND || t_windows == ERROR_PATH_NOT_FOUND);
}

// A denial counts as passing because Windows also answers a move onto an open file that way;
// RenameWhileInUse tries again on this.
bool LastErrorMayPass() { return LastErrorIsInUse() || LastErrorIsDenied(); }

bool LastErrorIsDenied() { return t_kind == Kind::kWindows && t_windows == ERROR_ACCESS_DENIED; }

std::string NotRegularText(bool folder) { return folder ? ErrorText(EISDIR) : std::string(kNotRegular); }

namespace {

int OpenToRead(const std::string& path, Attributes* opened, DWORD share) {
  HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Saved first, because AttributesOf makes API calls of its own and may note a failure of its
    // own; Fail(error) below then puts the first reason back.
    const DWORD error = GetLastError();
    // A folder cannot be opened as a file: say what it is.
    if (error == ERROR_ACCESS_DENIED && AttributesOf(path).folder) return FailErrno(EISDIR), kInvalid;
    return Fail(error), kInvalid;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // The checks are made on the open handle, so they hold for the very file that will be read. For
  // a pipe or console the first test already decides, `info` stays zeroed, and the reason is
  // kNotRegular rather than EISDIR.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(handle);
    return (folder ? FailErrno(EISDIR) : FailOwn(kNotRegular)), kInvalid;
  }
  if (opened != nullptr) *opened = AttributesFrom(info);
  return FdOf(handle);
}

}  // namespace

// The share mode works both ways: a file already open for writing refuses this open with a sharing
// violation, which LastErrorIsInUse reports.
int OpenForReading(const std::string& path, Attributes* opened) {
  // Others may go on reading, and may delete or rename the file, but not
  // write it while it is read: a report being written is in use.
  return OpenToRead(path, opened, FILE_SHARE_READ | FILE_SHARE_DELETE);
}

// Lets writers carry on, so the content and size may change while the file is read.
int OpenForReadingShared(const std::string& path, Attributes* opened) {
  return OpenToRead(path, opened, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

int CreateTemporary(const std::string& path, bool& exists) {
  // Shared for deletion only, which naming it by its path needs while it is
  // open. Where the file system cannot mark it, a killed run leaves it to the
  // next run's RemoveStale.
  HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // CREATE_NEW never opens an existing file. `exists` tells WriteNamed to try another name
    // rather than give up.
    exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return Fail(error), kInvalid;
  }
  exists = false;
  // From here on closing the handle deletes the file, also when the system closes it for a killed
  // process.
  MarkForDeletion(handle, true);
  return FdOf(handle);
}

// An invalid descriptor sends TextFileWriter::Stage to a named temporary file instead. No failure
// is noted.
int CreateUnnamed(const std::string& /*folder*/) { return kInvalid; }

bool LinkUnnamed(int /*fd*/, const std::string& /*path*/, bool& exists) {
  exists = false;
  return Fail(ERROR_NOT_SUPPORTED);
}

// Needs no handle, but this data holds no file index, so the id is left unset; ResolveTarget adds
// it. A missing file gives default attributes and a noted failure, which LastErrorIsMissing can
// tell from others.
Attributes AttributesOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) {
    Fail();
    return {};
  }
  Attributes attributes;
  attributes.exists = true;
  attributes.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  attributes.regular = !attributes.folder && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  attributes.mode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  attributes.size = static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                           data.nFileSizeLow);
  attributes.modified = NanosecondsOf(data.ftLastWriteTime);
  return attributes;
}

FileId IdOf(int fd) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(HandleOf(fd), &info)) {
    Fail();
    return {};
  }
  return IdFrom(info);
}

Attributes AttributesOfOpen(int fd) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(HandleOf(fd), &info)) {
    Fail();
    return {};
  }
  return AttributesFrom(info);
}

Target ResolveTarget(const std::string& path) {
  Target target{path, AttributesOf(path)};
  // A second lookup: should the file vanish or refuse in between, `exists` stays true with an
  // unknown id, so callers must check `known` before comparing.
  if (target.attributes.exists) target.attributes.id = IdOfPath(path);
  return target;
}

void Apply(int /*fd*/, const Attributes& /*attributes*/) {}

bool MayReplace(const std::string& /*path*/, const Attributes& attributes) {
  // 0444 & 0222 is 0 and is refused as access denied; 0666 passes. Rights set on the file itself
  // only show when the rename is tried.
  return (attributes.mode & 0222) != 0 || Fail(ERROR_ACCESS_DENIED);
}

bool SameFile(const std::string& a, const std::string& b) {
  const FileId first = IdOfPath(a);
  // Two paths that cannot be opened both give a default id; without the test of `known` they could
  // pass for the same file.
  return first.known && first == IdOfPath(b);
}

// Returns the bytes read, which may be fewer than asked for, 0 at the end of the file and -1 on
// failure.
long long Read(int fd, char* buffer, std::size_t size) {
  DWORD read = 0;
  if (!ReadFile(HandleOf(fd), buffer, static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer), &read, nullptr)) {
    return Fail(), -1;
  }
  return read;
}

long long ReadAt(int fd, char* buffer, std::size_t size, long long offset) {
  OVERLAPPED at{};
  // The offset goes in as two halves: 4294967301 becomes Offset 5 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  DWORD read = 0;
  if (!ReadFile(HandleOf(fd), buffer, static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer), &read, &at)) {
    // With an explicit offset, a read at or past the end fails with ERROR_HANDLE_EOF instead of
    // giving 0 bytes; it is turned into the 0 that Read gives.
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : (Fail(), -1);
  }
  return read;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // 2.5 GiB go out as 1, 1 and 0.5 GiB. A failure midway leaves the earlier chunks in the file.
    const DWORD chunk = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    DWORD written = 0;
    if (!WriteFile(HandleOf(fd), data, chunk, &written, nullptr)) return Fail();
    // A write that succeeds with no bytes would keep this loop running for ever.
    if (written == 0) return Fail(ERROR_DISK_FULL);
    data += written;
    size -= written;
  }
  return true;
}

bool SeekToStart(int fd) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(HandleOf(fd), start, nullptr, FILE_BEGIN) || Fail();
}

// The system may give the same handle value to the next file opened, so the descriptor must not be
// used again. Closing a file still marked for deletion deletes it.
bool Close(int fd) { return CloseHandle(HandleOf(fd)) || Fail(); }

bool Flush(int fd) { return FlushFileBuffers(HandleOf(fd)) || Fail(); }

bool FlushFileSystem(const std::string& /*folder*/, bool& supported) {
  // Makes StagedFile::FlushAll flush the files one by one.
  supported = false;
  return Fail(ERROR_NOT_SUPPORTED);
}

bool FlushFolder(const std::string& /*folder*/) { return true; }

bool Rename(const std::string& from, const std::string& to) {
  const std::wstring target = SystemPath(to);
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than turning into a copy.
  if (MoveFileExW(SystemPath(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  // Saved because the probe below overwrites it; it is what gets reported unless the probe finds
  // the target in use.
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED) {
    // A file another program holds open without letting it be deleted
    // refuses the move as it refuses a missing right: asking for the right
    // to delete it tells which.
    HANDLE probe = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
      return Fail(ERROR_SHARING_VIOLATION);
    }
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  }
  return Fail(error);
}

bool RenameOpen(int fd, const std::string& from, const std::string& to) {
  // The mark must go first, or the file would vanish under its new name on closing. After a failed
  // rename it is set again, so the next attempt starts from the same state and an abandoned file
  // still disappears. Setting it leaves the noted failure alone.
  MarkForDeletion(HandleOf(fd), false);
  if (Rename(from, to)) return true;
  MarkForDeletion(HandleOf(fd), true);
  return false;
}

// Notes no failure, so the reason for an earlier one survives the clean-up.
void Remove(const std::string& path) { DeleteFileW(SystemPath(path).c_str()); }

bool MakeFolders(const std::string& path) {
  // The extended form, \\?\C:\... or \\?\UNC\server\share\..., made one folder
  // at a time below its root.
  const std::wstring full = SystemPath(path);
  // For \\?\UNC\server\share\a the search starts at 8, the "s" of server; the two steps below move
  // it to 14 and then 20, the backslash after the share.
  std::size_t start = full.starts_with(L"\\\\?\\UNC\\") ? 8 : (full.starts_with(L"\\\\?\\") ? 4 : 0);
  if (full.starts_with(L"\\\\?\\UNC\\")) {
    // Past the server and the share.
    for (int part = 0; part < 2 && start != std::wstring::npos; ++part) start = full.find(L'\\', start + 1);
    // Only a server and share: there is no folder to make, and whether the share exists is not
    // asked.
    if (start == std::wstring::npos) return true;
  } else if (full.size() >= start + 2 && full[start + 1] == L':') {
    // For \\?\C:\a\b, start goes from 4 to 6, so the first folder made is \\?\C:\a and the second
    // the whole path.
    start += 2;  // past the drive
  }
  for (std::size_t at = full.find(L'\\', start + 1);; at = full.find(L'\\', at + 1)) {
    const std::wstring folder = full.substr(0, at);
    // A prefix ending in a backslash is a root or a path written with a trailing one; its folder
    // needs no making.
    if (!folder.empty() && folder.back() != L'\\' && !CreateDirectoryW(folder.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      // Covers folders that were there before and those another process makes meanwhile. A file of
      // that name also lands here, which the check after the loop catches for the last part.
      if (error != ERROR_ALREADY_EXISTS) return Fail(error);
    }
    if (at == std::wstring::npos) break;
  }
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || Fail(ERROR_ALREADY_EXISTS);
}

// Handles from CreateFileW do not count against the C runtime's limit on open files.
std::size_t OpenFileLimit(std::size_t wanted) { return wanted; }

void RemoveInHandler(const char* path) noexcept {
  // Runs on the console's control thread, where allocating is allowed.
  try {
    // Works while the file is still open, since CreateTemporary shares it for deletion. An
    // exception must not leave this noexcept function, as that would end the program before
    // RemoveAll reaches the other files.
    DeleteFileW(SystemPath(path).c_str());
  } catch (...) {
  }
}

}  // namespace common::raw_file
