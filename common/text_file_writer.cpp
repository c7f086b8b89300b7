#include "common/text_file_writer.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/file_error.h"
#include "common/raw_file.h"

namespace common {

namespace {

std::atomic<long long> g_write_fault{-1};

// Creates a new file beside the target that did not exist before.
int CreateTemporary(const std::string& target, std::string& name) {
  static std::atomic<unsigned> sequence{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + ".~" + std::to_string(sequence.fetch_add(1)) + ".tmp";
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
  // Replaces an existing target in one step (on Windows too).
  std::error_code error;
  std::filesystem::rename(temporary, target_, error);
  if (error) {
    raw_file::Remove(temporary);
    throw FileError("cannot replace " + target_);
  }
}

}  // namespace common
