#include "common/text_file_writer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/file_error.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace common {

namespace {

std::atomic<long long> g_write_fault{-1};

// Opens `name` for binary writing only if no file of that name exists yet.
std::FILE* OpenNew(const std::string& name) {
#if defined(_WIN32)
  // msvcrt.dll, the C runtime mingw-w64 programs use, does not honour fopen's
  // "x" flag, so the exclusive creation goes through _open.
  const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
#else
  return std::fopen(name.c_str(), "wbx");
#endif
}

// Creates a new file that did not exist before, named after the target.
std::FILE* CreateTemporary(const std::string& target, std::string& name) {
  static std::atomic<unsigned> sequence{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + ".~" + std::to_string(sequence.fetch_add(1)) + ".tmp";
    std::FILE* file = OpenNew(name);
    if (file != nullptr) return file;
    if (errno != EEXIST) break;
  }
  throw FileError("cannot create a file beside " + target);
}

void WriteAll(std::FILE* file, std::string_view bytes) {
  const long long fault = g_write_fault.exchange(-1);
  if (fault >= 0 && static_cast<unsigned long long>(fault) < bytes.size()) {
    (void)std::fwrite(bytes.data(), 1, static_cast<std::size_t>(fault), file);
    throw FileError("write failed");
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) throw FileError("write failed");
  if (std::fflush(file) != 0) throw FileError("flush failed");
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
  std::FILE* file = CreateTemporary(target_, temporary);
  try {
    WriteAll(file, content_);
  } catch (...) {
    std::fclose(file);
    std::remove(temporary.c_str());
    throw;
  }
  if (std::fclose(file) != 0) {
    std::remove(temporary.c_str());
    throw FileError("close failed");
  }
  std::error_code error;
  std::filesystem::rename(temporary, target_, error);
  if (error) {
    std::remove(temporary.c_str());
    throw FileError("cannot replace " + target_);
  }
}

}  // namespace common
