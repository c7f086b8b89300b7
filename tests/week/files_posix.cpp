/*
 * Does the reading, writing and holding of files with POSIX descriptors. Writer and Held each own
 * one descriptor, with -1 for none, and Open closes the previous one first, so an object can be
 * used again. Nothing is buffered here: Write returns once the system has taken the bytes. Files
 * are opened close-on-exec, so programs started meanwhile do not inherit them.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/week/files.h"

namespace week::files {

std::string Writer::Open(const fs::path& path) {
  Close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd_ < 0 ? "cannot write " + TextOf(path) + ": " + std::strerror(errno) : std::string();
}

std::string Writer::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // The system may take fewer bytes than asked; the loop sends the rest. A signal's interruption
    // is retried, and a result of 0 is reported as a full disk, which also keeps the loop from
    // spinning.
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string("cannot write: ") + std::strerror(n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string Writer::Truncate(std::uintmax_t size) {
  // ftruncate leaves the write position where it was, so a Write after a cut would leave a gap of
  // zeros.
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? std::string()
                                                         : std::string("cannot cut a file: ") + std::strerror(errno);
}

void Writer::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::string> Read(const fs::path& path, std::uintmax_t from) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[1 << 16];
  ssize_t n = 0;
  auto offset = static_cast<off_t>(from);
  // Ends with n at 0 at the end of the file, or negative on a real error, which drops what was
  // read so far. A start past the end gives an empty text, not a failure.
  while ((n = ::pread(fd, buffer, sizeof buffer, offset)) > 0 || (n < 0 && errno == EINTR)) {
    if (n < 0) continue;
    bytes.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  ::close(fd);
  if (n < 0) return std::nullopt;
  return bytes;
}

std::string Held::Open(const fs::path& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ < 0 ? "cannot open " + TextOf(path) + ": " + std::strerror(errno) : std::string();
}

void Held::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace week::files
