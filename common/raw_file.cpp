#include "common/raw_file.h"

#include "common/native_path.h"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace common::raw_file {

namespace {
// The largest single transfer both platforms take.
constexpr std::size_t kMaxTransfer = 1u << 30;
}  // namespace

int OpenForReading(const std::string& path) {
#if defined(_WIN32)
  return _wopen(SystemPath(path).c_str(), _O_RDONLY | _O_BINARY);
#else
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

int CreateNew(const std::string& path, bool& exists) {
#if defined(_WIN32)
  const int fd = _wopen(SystemPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
  exists = fd < 0 && errno == EEXIST;
  return fd;
}

int CreateUnnamed([[maybe_unused]] const std::string& folder) {
#if defined(O_TMPFILE)
  return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  return kInvalid;
#endif
}

bool LinkUnnamed([[maybe_unused]] int fd, [[maybe_unused]] const std::string& path, bool& exists) {
  exists = false;
#if defined(O_TMPFILE)
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  exists = errno == EEXIST;
#endif
  return false;
}

long long Read(int fd, char* buffer, std::size_t size) {
  if (size > kMaxTransfer) size = kMaxTransfer;
  for (;;) {
#if defined(_WIN32)
    const long long n = _read(fd, buffer, static_cast<unsigned>(size));
#else
    const long long n = ::read(fd, buffer, size);
#endif
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
#if defined(_WIN32)
    const long long n = _write(fd, data, static_cast<unsigned>(chunk));
#else
    const long long n = ::write(fd, data, chunk);
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SeekToStart(int fd) {
#if defined(_WIN32)
  return _lseeki64(fd, 0, SEEK_SET) == 0;
#else
  return ::lseek(fd, 0, SEEK_SET) == 0;
#endif
}

bool Close(int fd) {
#if defined(_WIN32)
  return _close(fd) == 0;
#else
  return ::close(fd) == 0;
#endif
}

void Remove(const std::string& path) {
#if defined(_WIN32)
  _wremove(SystemPath(path).c_str());
#else
  std::remove(path.c_str());
#endif
}

}  // namespace common::raw_file
