#include "common/text_file_writer.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/file_error.h"
#include "common/native_path.h"
#include "common/raw_file.h"

namespace common {

namespace {

std::atomic<long long> g_write_fault{-1};

#if defined(_WIN32)
constexpr const char* kSeparators = "\\/";
#else
constexpr const char* kSeparators = "/";
#endif

std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> sequence{0};
  return target + ".~" + std::to_string(sequence.fetch_add(1)) + ".tmp";
}

// Creates a new file beside the target that did not exist before.
int CreateTemporary(const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(target);
    bool exists = false;
    const int fd = raw_file::CreateNew(name, exists);
    if (fd != raw_file::kInvalid) return fd;
    if (!exists) break;
  }
  throw FileError("cannot create a file beside " + target);
}

void WriteAll(int fd, std::string_view bytes) {
  const long long fault = g_write_fault.exchange(-1);
  if (fault >= 0 && static_cast<unsigned long long>(fault) < bytes.size()) {
    (void)raw_file::WriteAll(fd, bytes.data(), static_cast<std::size_t>(fault));
    throw FileError("write failed");
  }
  if (!raw_file::WriteAll(fd, bytes.data(), bytes.size())) throw FileError("write failed");
}

}  // namespace

void InjectWriteFaultForTesting(long long bytes) { g_write_fault = bytes; }

TextFileWriter::TextFileWriter(std::string target) : target_(std::move(target)) {}

TextFileWriter::~TextFileWriter() = default;

void TextFileWriter::Write(std::string_view text) {
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    content_.append(text.substr(start, lf - start));
    content_.append("\r\n");
    start = lf + 1;
  }
  content_.append(text.substr(start));
}

void TextFileWriter::Commit() {
  if (!CommitUnnamed()) CommitNamed();
}

namespace {

std::string FolderOf(const std::string& path) {
  const auto separator = path.find_last_of(kSeparators);
  if (separator == std::string::npos) return ".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

void Replace(const std::string& temporary, const std::string& target) {
  std::error_code error;
  std::filesystem::rename(SystemPath(temporary), SystemPath(target), error);
  if (error) {
    raw_file::Remove(temporary);
    throw FileError("cannot replace " + target);
  }
}

}  // namespace

// The temporary file has no name until it is complete, so nothing is left
// behind even if the program is stopped halfway. False when the platform
// offers no such file; nothing has happened then.
bool TextFileWriter::CommitUnnamed() {
  const int fd = raw_file::CreateUnnamed(FolderOf(target_));
  if (fd == raw_file::kInvalid) return false;
  try {
    WriteAll(fd, content_);
  } catch (...) {
    raw_file::Close(fd);
    throw;
  }
  bool exists = false;
  if (raw_file::LinkUnnamed(fd, target_, exists)) {
    if (!raw_file::Close(fd)) {
      raw_file::Remove(target_);  // no file had the name before
      throw FileError("close failed");
    }
    return true;
  }
  if (!exists) {
    raw_file::Close(fd);
    return false;
  }
  // The target exists: name the file beside it, then rename it over it.
  std::string temporary;
  bool linked = false;
  for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
    temporary = TemporaryName(target_);
    linked = raw_file::LinkUnnamed(fd, temporary, exists);
    if (!linked && !exists) break;
  }
  const bool closed = raw_file::Close(fd);
  if (!linked) throw FileError("cannot create a file beside " + target_);
  if (!closed) {
    raw_file::Remove(temporary);
    throw FileError("close failed");
  }
  Replace(temporary, target_);
  return true;
}

void TextFileWriter::CommitNamed() {
  std::string temporary;
  const int fd = CreateTemporary(target_, temporary);
  try {
    WriteAll(fd, content_);
  } catch (...) {
    raw_file::Close(fd);
    raw_file::Remove(temporary);
    throw;
  }
  if (!raw_file::Close(fd)) {
    raw_file::Remove(temporary);
    throw FileError("close failed");
  }
  Replace(temporary, target_);
}

}  // namespace common
