// Small file helpers for tests: whole files as bytes, fixtures, locales.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace test_support {

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// The lines of `text`, each without its LF.
std::vector<std::string> LinesOf(const std::string& text);

// A file's or folder's modification time in nanoseconds since 1970, and
// setting it (std::filesystem cannot set a folder's on Windows).
long long ModifiedNs(const std::string& path);
void SetModifiedNs(const std::string& path, long long nanoseconds);
// Sets it to now moved by `shift`.
void SetModifiedFromNow(const std::string& path, std::chrono::seconds shift);

// Path of a file under tests/fixtures.
std::string Fixture(const std::string& relative);

// Every regular file under `folder` (relative path -> bytes).
std::map<std::string, std::string> Snapshot(const std::string& folder);

// The system's words for the usual failures, as FileError lines give them:
// a file that is not there, a file in a folder that is not there, and a
// write that the file's mode or the rights refuse.
std::string NoSuchFileReason();
std::string NoSuchFolderReason();
std::string PermissionDeniedReason();

// While it lives, no file this process writes may grow beyond `bytes`: a
// write past that fails as on a full disk. A negative size sets no limit.
// Where the system has no such limit (Windows), Supported() is false and it
// does nothing.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  static bool Supported();

 private:
  bool set_ = false;
  unsigned long long previous_ = 0;
  void (*previous_handler_)(int) = nullptr;
};

// While it lives, the calling thread's file access is checked as an ordinary
// user's (nobody) when the tests run as root, so that a file's mode refuses
// reads and writes to root too (Linux). Elsewhere it does nothing: the
// user's own rights are checked anyway, or (Windows) modes are not rights.
class OrdinaryFileAccess {
 public:
  OrdinaryFileAccess();
  ~OrdinaryFileAccess();
  OrdinaryFileAccess(const OrdinaryFileAccess&) = delete;
  OrdinaryFileAccess& operator=(const OrdinaryFileAccess&) = delete;
  // Whether a file whose mode grants nothing is refused (false on Windows).
  static bool ModesRefuse();

 private:
  bool changed_ = false;
};

// While it lives, the file `path` is open in this process without sharing:
// another open of it fails as in use (Windows). Supported() is false, and it
// does nothing, where opens do not exclude each other (POSIX).
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  static bool Supported();

 private:
  void* handle_ = nullptr;
};

// Sets the C library's locale to a comma-decimal one for the scope (the
// previous locale comes back after). Available() is false when the machine
// has none.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale();
  ~CommaDecimalLocale();
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
  bool Available() const { return available_; }

 private:
  std::string previous_;
  bool available_ = false;
};

}  // namespace test_support
