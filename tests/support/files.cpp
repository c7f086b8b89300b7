/*
 * Gives tests exact file bytes, modification times, folder contents and the system's own failure
 * texts, along with guard objects that change the surroundings of a test for one scope. Helpers
 * that cannot do their work throw std::runtime_error, so a broken setup ends the test instead of
 * skewing its result. The guards for file size and locale save the earlier state when built and
 * put it back when destroyed, so nested ones must end in reverse order. Their effect is
 * process-wide, while the file access guard changes only its own thread and must be destroyed on
 * that thread.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/files/native_path.h"
#include "common/files/raw_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

namespace test_support {

// An LF ends a line rather than separating two: "a\n\nb\n" gives "a", "" and "b", with no empty
// line after the last LF, and empty text gives no lines. A CR before the LF stays in the line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    // Without the min, a last line lacking its LF would give npos, and end + 1 would wrap to 0 and
    // start over forever.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string ReadBytes(const std::string& path) {
  // Binary mode keeps CR LF pairs as they are on Windows, so comparisons see the real bytes.
  std::ifstream in(common::ToPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(common::ToPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

long long ModifiedNs(const std::string& path) {
  const common::raw_file::Attributes attributes = common::raw_file::AttributesOf(path);
  if (!attributes.exists) throw std::runtime_error("cannot read the time of " + path);
  return attributes.modified;
}

void SetModifiedFromNow(const std::string& path, std::chrono::seconds shift) {
  const auto now = std::chrono::system_clock::now().time_since_epoch() + shift;
  // The clock's tick differs between standard libraries, hence the cast. A negative shift gives a
  // time in the past.
  SetModifiedNs(path, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

#if defined(_WIN32)
void SetModifiedNs(const std::string& path, long long nanoseconds) {
  // FILETIME counts 100 ns from 1601.
  const unsigned long long ticks = static_cast<unsigned long long>(nanoseconds / 100) + 116444736000000000ULL;
  const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFU), static_cast<DWORD>(ticks >> 32)};
  // Backup semantics let CreateFileW open a folder too, and full sharing lets this open coexist
  // with other handles.
  const HANDLE handle = CreateFileW(common::SystemPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The null pointers leave the creation and access times alone.
  const bool set = handle != INVALID_HANDLE_VALUE && SetFileTime(handle, nullptr, nullptr, &time);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (!set) throw std::runtime_error("cannot set the time of " + path);
}
#else
void SetModifiedNs(const std::string& path, long long nanoseconds) {
  // UTIME_OMIT keeps the access time. For the other entry, 1'500'000'000 splits into 1 s and
  // 500'000'000 ns.
  const timespec times[2] = {
      {0, UTIME_OMIT},
      {static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot set the time of " + path);
}
#endif

#if defined(_WIN32)
std::string NoSuchFileReason() { return common::raw_file::WindowsErrorText(2); }        // ERROR_FILE_NOT_FOUND
std::string NoSuchFolderReason() { return common::raw_file::WindowsErrorText(3); }      // ERROR_PATH_NOT_FOUND
std::string PermissionDeniedReason() { return common::raw_file::WindowsErrorText(5); }  // ERROR_ACCESS_DENIED
#else
std::string NoSuchFileReason() { return common::raw_file::ErrorText(ENOENT); }
// POSIX reports a missing file and a missing parent folder with the same code, where Windows has
// two.
std::string NoSuchFolderReason() { return common::raw_file::ErrorText(ENOENT); }
std::string PermissionDeniedReason() { return common::raw_file::ErrorText(EACCES); }
#endif

std::string Fixture(const std::string& relative) {
  const char* root = std::getenv("CORVANE_FIXTURES");
  // Without the variable, the path is relative to the working directory, so tests must then start
  // where tests/fixtures is found.
  return (std::filesystem::path(root != nullptr ? root : "tests/fixtures") / relative).make_preferred().string();
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  const std::filesystem::path root = common::ToPath(folder);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Folders get no entry of their own, so an empty one leaves no trace in the snapshot.
    if (entry.is_regular_file()) {
      std::string relative = common::FromPath(std::filesystem::relative(entry.path(), root));
      // Keys use forward slashes on Windows too, so one expected map serves both systems.
      for (char& c : relative) {
        if (c == '\\') c = '/';
      }
      files[relative] = ReadBytes(common::FromPath(entry.path()));
    }
  }
  return files;
}

#if defined(_WIN32)

FileSizeLimit::FileSizeLimit(long long /*bytes*/) {}
FileSizeLimit::~FileSizeLimit() = default;
bool FileSizeLimit::Supported() { return false; }

OrdinaryFileAccess::OrdinaryFileAccess() = default;
OrdinaryFileAccess::~OrdinaryFileAccess() = default;
bool OrdinaryFileAccess::ModesRefuse() { return false; }

HeldOpen::HeldOpen(const std::string& path) {
  // Share mode 0 is what makes other opens fail while this handle lives.
  const HANDLE handle = CreateFileW(common::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path + " open");
  handle_ = handle;
}
HeldOpen::~HeldOpen() { CloseHandle(static_cast<HANDLE>(handle_)); }
bool HeldOpen::Supported() { return true; }

#else

FileSizeLimit::FileSizeLimit(long long bytes) {
  // set_ stays false here, so the destructor restores nothing.
  if (bytes < 0) return;
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("getrlimit failed");
  previous_ = limit.rlim_cur;
  // A write past the limit then fails with EFBIG instead of ending the process.
  previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit moves; lowering the hard one could not be undone without privileges.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
  set_ = true;
}

FileSizeLimit::~FileSizeLimit() {
  if (!set_) return;
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(previous_);
  // The limit goes back before the signal handler, so no write meets the low limit with SIGXFSZ
  // active again.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous_handler_);
}

bool FileSizeLimit::Supported() { return true; }

namespace {
constexpr unsigned kNobody = 65534;
}  // namespace

// The file system ids are the calling thread's own; leaving root's takes its
// power to pass over a file's mode with them.
OrdinaryFileAccess::OrdinaryFileAccess() {
  // Other users are already held to file modes.
  if (::geteuid() != 0) return;
  ::setfsgid(kNobody);
  ::setfsuid(kNobody);
  changed_ = true;
}
OrdinaryFileAccess::~OrdinaryFileAccess() {
  if (!changed_) return;
  ::setfsuid(0);
  ::setfsgid(0);
}
bool OrdinaryFileAccess::ModesRefuse() { return true; }

HeldOpen::HeldOpen(const std::string& /*path*/) {}
HeldOpen::~HeldOpen() = default;
bool HeldOpen::Supported() { return false; }

#endif

CommaDecimalLocale::CommaDecimalLocale() {
  const char* current = std::setlocale(LC_ALL, nullptr);
  // Copied at once, since a later setlocale call may overwrite the returned string.
  previous_ = current != nullptr ? current : "C";
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
    // A failed call leaves the locale unchanged, so with none of these installed the test keeps
    // its old one.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      available_ = true;
      break;
    }
  }
}

CommaDecimalLocale::~CommaDecimalLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

}  // namespace test_support
