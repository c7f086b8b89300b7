/*
 * Does the reading, writing and holding of files with Windows handles. Writer and Held open
 * through OpenShared, which waits out sharing conflicts and gives a null handle on failure, the
 * value that both classes take as closed. Read opens for itself and tries once. The sharing flags
 * decide what others may do meanwhile: Writer and Read allow everything, Held nothing.
 */
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/week/files.h"

namespace week::files {

namespace {

std::string ErrorText(DWORD error) {
  // The buffer starts as zeros, so if the system has no message the result is just the number in
  // brackets. System messages end in a line break, which is trimmed below.
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                 nullptr);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message + " (" + std::to_string(error) + ")";
}

// Opens `path`, again for a few seconds while another program holds it
// without sharing (the watcher reading a report).
HANDLE OpenShared(const fs::path& path, DWORD access, DWORD share, DWORD disposition, std::string& problem) {
  for (int tries = 0;; ++tries) {
    const HANDLE handle =
        CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD error = GetLastError();
    // Only a sharing violation is worth waiting for; other errors return at once. With 100 waits
    // of 50 ms the last attempt, the 101st, comes after about five seconds.
    if (error != ERROR_SHARING_VIOLATION || tries == 100) {
      problem = "cannot open " + TextOf(path) + ": " + ErrorText(error);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

std::string Writer::Open(const fs::path& path) {
  Close();
  std::string problem;
  // CREATE_ALWAYS empties an existing file. Sharing for deletion lets others rename or remove the
  // file while it is being written.
  handle_ = OpenShared(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, CREATE_ALWAYS,
                       problem);
  return problem;
}

std::string Writer::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit size, so long texts go in pieces of at most 1 MiB.
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(static_cast<HANDLE>(handle_), bytes.data(), size, &written, nullptr) || written == 0) {
      return "cannot write: " + ErrorText(GetLastError());
    }
    bytes.remove_prefix(written);
  }
  return {};
}

std::string Writer::Truncate(std::uintmax_t size) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts at the file pointer, which therefore moves first. It stays there, so a later
  // Write continues at the new end.
  if (SetFilePointerEx(static_cast<HANDLE>(handle_), end, nullptr, FILE_BEGIN) &&
      SetEndOfFile(static_cast<HANDLE>(handle_))) {
    return {};
  }
  return "cannot cut a file: " + ErrorText(GetLastError());
}

void Writer::Close() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

std::optional<std::string> Read(const fs::path& path, std::uintmax_t from) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file held without sharing ends here as well; LogReader::Poll then skips it and tries again
  // on its next call.
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER start;
  start.QuadPart = static_cast<LONGLONG>(from);
  std::string bytes;
  bool failed = !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN);
  char buffer[1 << 16];
  DWORD n = 0;
  while (!failed) {
    if (!ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
      // An error drops the bytes already read, while a successful read of 0 bytes is the end of
      // the file.
      failed = true;
    } else if (n == 0) {
      break;
    } else {
      bytes.append(buffer, n);
    }
  }
  CloseHandle(handle);
  if (failed) return std::nullopt;
  return bytes;
}

std::string Held::Open(const fs::path& path) {
  Close();
  std::string problem;
  // With a share mode of 0, other attempts to open the file for reading, writing or deleting fail
  // until Close. This open itself has to wait for others to let go of the file.
  handle_ = OpenShared(path, GENERIC_READ, 0, OPEN_EXISTING, problem);
  return problem;
}

void Held::Close() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

}  // namespace week::files
