/*
 * Moves whole files to and from memory as bytes, gives the system's own wording for common
 * failures, and changes file or locale conditions for the length of a scope. A guard's constructor
 * makes the change and notes what its destructor needs to undo it, so nested guards of one kind
 * must end in reverse order. The platform decides which guards act: on Windows HeldOpen does the
 * work and the size limit and user change are empty, elsewhere it is the reverse. A guard with no
 * effect here does not throw, so callers learn of it from Supported(), ModesRefuse() or
 * Available().
 */
#include "tests/support/files.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/native_path.h"
#include "common/raw_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

namespace test_support {

std::string ReadBytes(const std::string& path) {
  // Binary mode keeps CR LF pairs as they are on Windows, so the bytes can be compared exactly. An
  // empty file gives an empty string, not an error.
  std::ifstream in(common::ToPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(common::ToPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Covers a failed open too: write does nothing on a stream that has already failed, and the
  // failure is still set here.
  if (!out) throw std::runtime_error("cannot write " + path);
}

#if defined(_WIN32)
std::string NoSuchFileReason() { return common::raw_file::WindowsErrorText(2); }        // ERROR_FILE_NOT_FOUND
std::string NoSuchFolderReason() { return common::raw_file::WindowsErrorText(3); }      // ERROR_PATH_NOT_FOUND
std::string PermissionDeniedReason() { return common::raw_file::WindowsErrorText(5); }  // ERROR_ACCESS_DENIED
#else
std::string NoSuchFileReason() { return common::raw_file::ErrorText(ENOENT); }
// POSIX has one error, ENOENT, for a missing file and for a missing folder on the way to it, so
// both reasons read the same here.
std::string NoSuchFolderReason() { return common::raw_file::ErrorText(ENOENT); }
std::string PermissionDeniedReason() { return common::raw_file::ErrorText(EACCES); }
#endif

std::string Fixture(const std::string& relative) {
  const char* root = std::getenv("CORVANE_FIXTURES");
  // Without the variable the path is relative to the current directory, so the tests then have to
  // run from the folder that holds tests/fixtures.
  return (std::filesystem::path(root != nullptr ? root : "tests/fixtures") / relative).make_preferred().string();
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  const std::filesystem::path root = common::ToPath(folder);
  // A folder that does not exist throws here. Empty subfolders leave no trace in the result, since
  // entries come from regular files.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      std::string relative = common::FromPath(std::filesystem::relative(entry.path(), root));
      for (char& c : relative) {
        // Gives the keys one spelling on every system: sub\a.txt becomes sub/a.txt, so expected
        // maps can be written with slashes.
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
  // The share mode of 0 is what makes other opens fail while this handle lives. OPEN_EXISTING
  // means the file must be there already.
  const HANDLE handle = CreateFileW(common::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // After a throw here the destructor does not run, so it never gets an invalid handle to close.
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path + " open");
  handle_ = handle;
}
HeldOpen::~HeldOpen() { CloseHandle(static_cast<HANDLE>(handle_)); }
bool HeldOpen::Supported() { return true; }

#else

FileSizeLimit::FileSizeLimit(long long bytes) {
  // set_ stays false on this path, so the destructor leaves the limit and the signal handler
  // alone.
  if (bytes < 0) return;
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("getrlimit failed");
  previous_ = limit.rlim_cur;
  // A write past the limit then fails with EFBIG instead of ending the process.
  previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Lowers the soft limit and leaves the hard one, so that the destructor can raise it again
  // without special rights.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
  set_ = true;
}

FileSizeLimit::~FileSizeLimit() {
  if (!set_) return;
  rlimit limit{};
  // Reads the limits again so that the hard limit is handed back unchanged together with the saved
  // soft one.
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(previous_);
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
  // An ordinary user is already held to file modes. changed_ then stays false and the destructor
  // does nothing.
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
  // Copied into a string because the setlocale calls below may overwrite the text that current
  // points to.
  previous_ = current != nullptr ? current : "C";
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
    // A refused name leaves the locale as it was, so when none is installed the scope runs in the
    // previous locale and available_ stays false.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      available_ = true;
      break;
    }
  }
}

CommaDecimalLocale::~CommaDecimalLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

}  // namespace test_support
