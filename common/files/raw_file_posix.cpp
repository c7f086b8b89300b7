/*
 * Wraps the POSIX file calls so that each reports failure by its return value and leaves the
 * reason in two thread-local variables, which the LastError functions read. Calls that open a file
 * hand the descriptor to the caller, who must pass it to Close. Temporary files are made either
 * under a name, with CreateTemporary and then RenameOpen, or without one, with CreateUnnamed and
 * then LinkUnnamed. Reads, writes and flushes of a file repeat when a signal interrupts them.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/files/raw_file.h"

namespace common::raw_file {

namespace {

// The largest single transfer.
constexpr std::size_t kMaxTransfer = 1u << 30;
// Links followed before a chain counts as a loop, as the kernel counts.
constexpr int kMaxLinks = 40;
constexpr long long kNanosecondsPerSecond = 1000000000;
constexpr const char* kNotRegular = "Not a regular file";

// The last failure on this thread: an error number, or a reason of our own.
thread_local int t_error = 0;
// Takes precedence over t_error while set. It is not owned, so it must point to text that lives as
// long as the program.
thread_local const char* t_reason = nullptr;

// Returns false so that a caller can write "call == 0 || Fail()". It also clears t_reason, or an
// older reason would hide the new error.
bool Fail(int error) {
  t_error = error;
  t_reason = nullptr;
  return false;
}
// Must come straight after the failed call, before another one can change errno.
bool Fail() { return Fail(errno); }

int FailInvalid(int error) {
  Fail(error);
  return kInvalid;
}

FileId IdFrom(const struct stat& status) {
  return {true, static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)};
}

Attributes AttributesFrom(const struct stat& status) {
  Attributes attributes;
  attributes.exists = true;
  attributes.regular = S_ISREG(status.st_mode);
  attributes.folder = S_ISDIR(status.st_mode);
  // Keeps the set-id and sticky bits along with the nine permission bits.
  attributes.mode = status.st_mode & 07777;
  attributes.owner = status.st_uid;
  attributes.group = status.st_gid;
  attributes.size = static_cast<long long>(status.st_size);
  attributes.modified = static_cast<long long>(status.st_mtim.tv_sec) * kNanosecondsPerSecond + status.st_mtim.tv_nsec;
  attributes.changed = static_cast<long long>(status.st_ctim.tv_sec) * kNanosecondsPerSecond + status.st_ctim.tv_nsec;
  attributes.id = IdFrom(status);
  return attributes;
}

// The target of the symbolic link `link`, whose status tells `size`.
bool ReadLink(const std::string& link, off_t size, std::string& target) {
  target.assign(size > 0 ? static_cast<std::size_t>(size) : 256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0) return false;
    // readlink cuts a long target without an error and adds no NUL, so a full buffer may hold only
    // part of it. With a status size of 10 and a 10-byte target, the first round fills the buffer,
    // the second has room for 20, gets 10 and is accepted.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return true;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::string ErrorCodeText(const std::error_code& error) { return error.message(); }

std::string WindowsErrorText(unsigned long error) { return "Windows error " + std::to_string(error); }

std::string LastErrorText() { return t_reason != nullptr ? std::string(t_reason) : ErrorText(t_error); }

bool LastErrorIsInUse() { return false; }

bool LastErrorIsMissing() { return t_reason == nullptr && t_error == ENOENT; }

bool LastErrorMayPass() { return false; }

bool LastErrorIsDenied() { return t_reason == nullptr && (t_error == EACCES || t_error == EPERM); }

std::string NotRegularText(bool folder) { return folder ? ErrorText(EISDIR) : std::string(kNotRegular); }

int OpenForReading(const std::string& path, Attributes* opened) {
  // Not blocking: a pipe without a writer would wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return FailInvalid(errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const bool folder = S_ISDIR(status.st_mode);
    ::close(fd);
    if (folder) return FailInvalid(EISDIR);
    // Before t_reason is set, because Fail clears it.
    Fail(0);
    t_reason = kNotRegular;
    return kInvalid;
  }
  if (opened != nullptr) *opened = AttributesFrom(status);
  return fd;
}

int OpenForReadingShared(const std::string& path, Attributes* opened) { return OpenForReading(path, opened); }

int CreateTemporary(const std::string& path, bool& exists) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // O_EXCL also refuses a symbolic link of that name, even one that leads nowhere.
  exists = fd < 0 && errno == EEXIST;
  return fd < 0 ? FailInvalid(errno) : fd;
}

int CreateUnnamed([[maybe_unused]] const std::string& folder) {
#if defined(O_TMPFILE)
  // The name is given through /proc, which a chroot or a container may lack.
  static const bool can_link = ::access("/proc/self/fd", X_OK) == 0;
  if (!can_link) return kInvalid;
  // Readable too: a file replaced through a link into another folder is
  // copied there from it.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  return fd < 0 ? FailInvalid(errno) : fd;
#else
  return kInvalid;
#endif
}

bool LinkUnnamed([[maybe_unused]] int fd, [[maybe_unused]] const std::string& path, bool& exists) {
  exists = false;
#if defined(O_TMPFILE)
  // By the descriptor itself where the kernel allows it (Linux 6.10 on, or
  // with CAP_DAC_READ_SEARCH), which spares resolving a /proc path; older
  // kernels refuse with ENOENT and are asked through /proc from then on.
  static std::atomic<bool> by_descriptor{true};
  if (by_descriptor.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    // ENOENT alone is ambiguous: the kernel may refuse this way of linking, or the folder of the
    // path may be missing. The attempt through /proc decides.
    if (errno != ENOENT) {
      exists = errno == EEXIST;
      return Fail();
    }
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    // Only a success here proves that the kernel was the cause. After a missing folder both
    // attempts fail and the flag stays as it was.
    by_descriptor.store(false, std::memory_order_relaxed);
    return true;
  }
  exists = errno == EEXIST;
  return Fail();
#else
  return Fail(ENOSYS);
#endif
}

Attributes AttributesOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    Fail();
    return {};
  }
  return AttributesFrom(status);
}

FileId IdOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    Fail();
    return {};
  }
  return IdFrom(status);
}

Attributes AttributesOfOpen(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    Fail();
    return {};
  }
  return AttributesFrom(status);
}

Target ResolveTarget(const std::string& path) {
  std::string current = path;
  for (int followed = 0;; ++followed) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      Fail();
      // For a link that leads nowhere this is the path it points to, with exists false, so a
      // writer creates the file there and the link stays.
      return {std::move(current), {}};
    }
    if (!S_ISLNK(status.st_mode)) return {std::move(current), AttributesFrom(status)};
    std::string target;
    if (followed == kMaxLinks || !ReadLink(current, status.st_size, target)) {
      // The system resolves what is left, or tells why it cannot.
      Attributes attributes = AttributesOf(current);
      return {std::move(current), attributes};
    }
    if (target.empty() || target.front() != '/') {
      // Relative to the folder holding the link.
      const auto slash = current.find_last_of('/');
      // For a link /a/b/link to ../c this gives /a/b/../c. The ".." is left for the system to
      // resolve, since b may itself be a link and dropping the step as text could lead elsewhere.
      target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
    current = std::move(target);
  }
}

void Apply(int fd, const Attributes& attributes) {
  // With no earlier file there is nothing to carry over, and the new file keeps the mode it was
  // created with.
  if (!attributes.exists) return;
  // Owner and group first: changing them clears the set-id bits. Where the
  // owner cannot be given, the group may still be.
  const auto owner = static_cast<uid_t>(attributes.owner);
  const auto group = static_cast<gid_t>(attributes.group);
  [[maybe_unused]] const bool given = ::fchown(fd, owner, group) == 0 || ::fchown(fd, static_cast<uid_t>(-1), group) == 0;
  (void)::fchmod(fd, static_cast<mode_t>(attributes.mode));
}

bool MayReplace(const std::string& path, const Attributes& attributes) {
  // A file set read-only stays so for root too, who may write anything.
  if ((attributes.mode & 0222) == 0) return Fail(EACCES);
  // AT_EACCESS asks for the effective user and group, the ones a real write is checked against.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || Fail();
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  // stat follows links, so a symbolic link and its target count as one file, as do two hard links.
  // Inode numbers repeat across devices, hence both are compared. A missing file gives false.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

long long Read(int fd, char* buffer, std::size_t size) {
  // A larger request is simply read short, so callers must go on until they get 0.
  if (size > kMaxTransfer) size = kMaxTransfer;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) {
      Fail();
      return -1;
    }
  }
}

long long ReadAt(int fd, char* buffer, std::size_t size, long long offset) {
  if (size > kMaxTransfer) size = kMaxTransfer;
  for (;;) {
    // pread leaves the file position alone, so it can be mixed with Read on one descriptor.
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) {
      Fail();
      return -1;
    }
  }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  // A write may take fewer bytes than asked, so the loop goes on from where it stopped. A size of
  // 0 succeeds without a system call.
  while (size > 0) {
    const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
    const ssize_t n = ::write(fd, data, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail();
    // A write of nothing sets no errno, and repeating it might never end; it is reported as a full
    // disk.
    if (n == 0) return Fail(ENOSPC);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SeekToStart(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0 || Fail(); }

// Not repeated after EINTR: Linux has freed the descriptor by then, and its number may already
// belong to a file another thread opened.
bool Close(int fd) { return ::close(fd) == 0 || Fail(); }

bool Flush(int fd) {
  for (;;) {
    // Writes the content and what is needed to read it back, such as the size, but not necessarily
    // the times.
    if (::fdatasync(fd) == 0) return true;
    if (errno != EINTR) return Fail();
  }
}

bool FlushFileSystem([[maybe_unused]] const std::string& folder, bool& supported) {
  supported = false;
#if defined(__linux__)
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail();
  // From here on a false result means that the flush itself failed.
  supported = true;
  // Fail runs before the close, which could overwrite errno.
  const bool flushed = ::syncfs(fd) == 0 || Fail();
  ::close(fd);
  return flushed;
#else
  return Fail(ENOSYS);
#endif
}

bool FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail();
  bool flushed = ::fsync(fd) == 0;
  // A file system that cannot flush a folder (some network ones) commits
  // names as it gives them.
  if (!flushed && (errno == EINVAL || errno == EROFS)) flushed = true;
  if (!flushed) Fail();
  ::close(fd);
  return flushed;
}

bool Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0 || Fail(); }

// The descriptor follows the file and not its name, so it stays usable after a plain rename.
bool RenameOpen(int /*fd*/, const std::string& from, const std::string& to) { return Rename(from, to); }

void Remove(const std::string& path) { ::unlink(path.c_str()); }

bool MakeFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // The error decides and not the call's result, which is also false when the folder was there
  // already.
  return !error || Fail(error.value());
}

// unlink may be called in a signal handler; Fail is left out, so no error is recorded.
void RemoveInHandler(const char* path) noexcept { ::unlink(path); }

std::size_t OpenFileLimit(std::size_t wanted) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    // With a soft limit of 1024 and 10000 wanted, a hard limit of 4096 gives 4096 and one of 20000
    // gives 10000.
    const rlim_t raised = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted ? wanted : limit.rlim_max;
    struct rlimit changed = limit;
    changed.rlim_cur = raised;
    if (::setrlimit(RLIMIT_NOFILE, &changed) == 0) limit.rlim_cur = raised;
  }
  // May be less than wanted when the limit could not be raised far enough, or more when it was
  // higher from the start.
  return limit.rlim_cur == RLIM_INFINITY ? wanted : static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace common::raw_file
