// Small file helpers for tests: whole files as bytes, fixtures, locales.
#pragma once

#include <map>
#include <string>

namespace test_support {

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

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
