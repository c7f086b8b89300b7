#include "common/files/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "common/files/path_text.h"
#include "common/files/raw_file.h"

namespace common {

namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// Takes the file's lock, waiting at most about a second for another writer
// to let go; false when it could not be had.
bool Lock(int fd) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

AppendFile::~AppendFile() { Close(); }

void AppendFile::Close() {
  if (handle_ == kClosed) return;
  ::close(Descriptor(handle_));
  handle_ = kClosed;
}

bool AppendFile::Open(const std::string& path, std::string& reason) {
  Close();
  // Read access, where granted, only to look at the last byte. Not
  // blocking: a pipe without a reader would wait for one.
  constexpr int kFlags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  struct stat status {};
  const bool existed = ::stat(path.c_str(), &status) == 0;
  int fd = ::open(path.c_str(), O_RDWR | kFlags, 0666);
  const bool readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | kFlags, 0666);
  if (fd < 0) {
    reason = raw_file::ErrorText(errno);
    return false;
  }
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = raw_file::NotRegularText(S_ISDIR(status.st_mode));
    ::close(fd);
    return false;
  }
  // A file set read-only stays so for root too, who may write anything.
  if (existed && (status.st_mode & 0222) == 0) {
    reason = raw_file::ErrorText(EACCES);
    ::close(fd);
    return false;
  }
  // Under the lock, so that a line another writer is adding counts only
  // once it is whole.
  char last = '\n';
  if (readable) {
    const bool locked = Lock(fd);
    if (::fstat(fd, &status) == 0 && status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) != 1) last = '\n';
    if (locked) ::flock(fd, LOCK_UN);
  }
  ends_inside_line_ = last != '\n';
  readable_ = readable;
  handle_ = fd;
  folder_ = FolderPart(path);
  return true;
}

bool AppendFile::Append(std::string_view bytes, std::string& reason, bool& partly) {
  // The lock keeps writers apart where appending alone does not (NFS); a
  // file system without locks is written all the same.
  const int fd = Descriptor(handle_);
  const bool locked = Lock(fd);
  const bool written = Write(bytes, reason, partly);
  if (locked) ::flock(fd, LOCK_UN);
  return written;
}

bool AppendFile::AppendAfter(const std::function<std::string(const End&)>& make, std::string& reason,
                             bool& partly) {
  const int fd = Descriptor(handle_);
  const bool locked = Lock(fd);
  struct stat status {};
  const std::string bytes = make(::fstat(fd, &status) == 0 ? EndAt(status.st_size) : End{});
  const bool written = Write(bytes, reason, partly);
  if (locked) ::flock(fd, LOCK_UN);
  return written;
}

bool AppendFile::Write(std::string_view bytes, std::string& reason, bool& partly) {
  partly = false;
  // One write for all the bytes; a second only after a short one (a full
  // disk, a size limit), which mostly fails and tells why.
  const int fd = Descriptor(handle_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = raw_file::ErrorText(n < 0 ? errno : ENOSPC);
      partly = done > 0;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done == bytes.size();
}

bool AppendFile::Sync(std::string& reason) {
  if (::fdatasync(Descriptor(handle_)) != 0) {
    reason = raw_file::ErrorText(errno);
    return false;
  }
  if (folder_.empty()) return true;
  // The file may be new: its name is on disk once its folder is. Some file
  // systems cannot flush a folder (EINVAL); theirs needs no flush.
  const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || (::fsync(folder) != 0 && errno != EINVAL)) {
    reason = raw_file::ErrorText(errno);
    if (folder >= 0) ::close(folder);
    return false;
  }
  ::close(folder);
  folder_.clear();
  return true;
}

bool AppendFile::StillAt(const std::string& path) const {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(Descriptor(handle_), &open_file) == 0 && open_file.st_nlink > 0 &&
         ::stat(path.c_str(), &named) == 0 && named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino;
}

}  // namespace common
