/*
 * Wraps the system's file calls in functions on descriptors and paths, with a Windows and a POSIX
 * half chosen at compile time and the transfer loops shared at the end. Failures show in the
 * return value, and where the reason stays in errno it has to be fetched before another call
 * overwrites it. A new file is made either under its name by CreateNew, or without one by
 * CreateUnnamed and named later by LinkUnnamed; where the system has no unnamed files,
 * CreateUnnamed returns kInvalid.
 */
#include "common/raw_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

#include "common/native_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace common::raw_file {

namespace {
// The largest single transfer both platforms take.
constexpr std::size_t kMaxTransfer = 1u << 30;
// Links followed before a chain counts as a loop, as the kernel counts.
[[maybe_unused]] constexpr int kMaxLinks = 40;
constexpr const char* kNotRegular = "Not a regular file";
constexpr long long kNanosecondsPerSecond = 1000000000;
}  // namespace

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::string LastErrorText() { return ErrorText(errno); }

std::string NotRegularText(bool folder) { return folder ? ErrorText(EISDIR) : std::string(kNotRegular); }

int OpenForReading(const std::string& path, std::string& reason) {
  FileId id;
  return OpenForReading(path, reason, id);
}

#if defined(_WIN32)

int OpenForReading(const std::string& path, std::string& reason, FileId& id) {
  // Cleared first, so that a failed call leaves no earlier identity behind; this half does not
  // fill it in on success either.
  id = FileId{};
  // Binary mode hands over CR LF and Ctrl-Z as they are on disk; in text mode the runtime would
  // translate them.
  const int fd = _wopen(SystemPath(path).c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    reason = LastErrorText();
    return kInvalid;
  }
  struct _stat64 status {};
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    reason = NotRegularText((status.st_mode & _S_IFMT) == _S_IFDIR);
    _close(fd);
    return kInvalid;
  }
  return fd;
}

int CreateNew(const std::string& path, bool& exists) {
  // _O_EXCL makes the test for an existing name and the creation one step, so that two programs
  // cannot both create the file.
  const int fd = _wopen(SystemPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  exists = fd < 0 && errno == EEXIST;
  return fd;
}

int CreateUnnamed(const std::string& /*folder*/) { return kInvalid; }

bool LinkUnnamed(int /*fd*/, const std::string& /*path*/, bool& exists) {
  exists = false;
  return false;
}

Attributes AttributesOf(const std::string& path) {
  Attributes attributes;
  struct _stat64 status {};
  if (_wstat64(SystemPath(path).c_str(), &status) != 0) return attributes;
  attributes.exists = true;
  attributes.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
  attributes.folder = (status.st_mode & _S_IFMT) == _S_IFDIR;
  attributes.size = static_cast<long long>(status.st_size);
  // The time comes in whole seconds here, so the nanosecond value ends in nine zeros.
  attributes.modified = static_cast<long long>(status.st_mtime) * kNanosecondsPerSecond;
  return attributes;
}

// Does nothing on Windows: a new file keeps the access it was created with.
void Apply(int /*fd*/, const Attributes& /*attributes*/) {}

// Links are not followed by hand here: the path comes back as given, with the attributes found
// through it.
Target ResolveTarget(const std::string& path) { return {path, AttributesOf(path)}; }

// Mode 2 asks for write access. The runtime looks at the read-only attribute and not at access
// control lists, so opening may still fail after a true.
bool MayWrite(const std::string& path) { return _waccess(SystemPath(path).c_str(), 2) == 0; }

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(SystemPath(a), SystemPath(b), error) && !error;
}

bool Rename(const std::string& from, const std::string& to) {
  std::error_code error;
  // Replaces an existing file at the new name, which the runtime's own rename refuses to do on
  // Windows.
  std::filesystem::rename(SystemPath(from), SystemPath(to), error);
  if (error) errno = error.value();
  return !error;
}

bool ReplaceByExchange(const std::string& /*from*/, const std::string& /*to*/) { return false; }

#else

namespace {

FileId IdOf(const struct stat& status) {
  // The device belongs to the identity, because inode numbers repeat from one file system to
  // another.
  return {true, static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)};
}

Attributes AttributesFrom(const struct stat& status) {
  Attributes attributes;
  attributes.exists = true;
  attributes.regular = S_ISREG(status.st_mode);
  attributes.folder = S_ISDIR(status.st_mode);
  // Keeps the permission, set-id and sticky bits and drops the file type, which fchmod does not
  // take.
  attributes.mode = status.st_mode & 07777;
  attributes.owner = status.st_uid;
  attributes.group = status.st_gid;
  attributes.size = static_cast<long long>(status.st_size);
  attributes.modified = static_cast<long long>(status.st_mtim.tv_sec) * kNanosecondsPerSecond + status.st_mtim.tv_nsec;
  attributes.id = IdOf(status);
  return attributes;
}

}  // namespace

int OpenForReading(const std::string& path, std::string& reason, FileId& id) {
  id = FileId{};
  // Not blocking: a pipe without a writer would wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    reason = LastErrorText();
    return kInvalid;
  }
  struct stat status {};
  // Asked of the open descriptor and not of the path, so that the file tested is the file read
  // even if the name changes hands in between.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = NotRegularText(S_ISDIR(status.st_mode));
    ::close(fd);
    return kInvalid;
  }
  id = IdOf(status);
  return fd;
}

int CreateNew(const std::string& path, bool& exists) {
  // The umask is taken off 0666: with 022 the file gets 0644. O_EXCL also refuses a symbolic link
  // at that name, even a dangling one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  exists = fd < 0 && errno == EEXIST;
  return fd;
}

int CreateUnnamed([[maybe_unused]] const std::string& folder) {
#if defined(O_TMPFILE)
  // The name is given through /proc, which a chroot or a container may lack.
  static const bool can_link = ::access("/proc/self/fd", X_OK) == 0;
  if (!can_link) return kInvalid;
  // The file lives only as long as its descriptor unless LinkUnnamed names it, so that a crash
  // leaves nothing to clean up.
  return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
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
  // Relaxed order is enough, since the flag guards no other data: a thread that sees an old value
  // makes one needless call.
  if (by_descriptor.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    // Other errors are final. linkat never replaces an existing file, so EEXIST means that the
    // name is taken.
    if (errno != ENOENT) {
      exists = errno == EEXIST;
      return false;
    }
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // AT_SYMLINK_FOLLOW links the file behind the /proc entry; without it the call would try to link
  // the entry itself.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    // Switched only after /proc has worked: ENOENT may also come from a missing folder in the
    // path, which tells nothing about the kernel.
    by_descriptor.store(false, std::memory_order_relaxed);
    return true;
  }
  exists = errno == EEXIST;
#endif
  return false;
}

Attributes AttributesOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return AttributesFrom(status);
}

namespace {

// The target of the symbolic link `link`, whose status tells `size`.
bool ReadLink(const std::string& link, off_t size, std::string& target) {
  // Some file systems report a link size of 0, so the buffer then starts at 256 bytes.
  target.assign(size > 0 ? static_cast<std::size_t>(size) : 256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0) return false;
    // readlink cuts a long target without an error, so a full buffer may hold only part of it. A
    // buffer of exactly the link's size is therefore doubled once: 10 bytes read into 10 prove
    // nothing, 10 into 20 do.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return true;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

Target ResolveTarget(const std::string& path) {
  std::string current = path;
  for (int followed = 0;; ++followed) {
    struct stat status {};
    // A dangling link ends here with the name its target would have and empty attributes.
    if (::lstat(current.c_str(), &status) != 0) return {std::move(current), {}};
    if (!S_ISLNK(status.st_mode)) return {std::move(current), AttributesFrom(status)};
    std::string target;
    // Forty links are followed; a forty-first stops the walk.
    if (followed == kMaxLinks || !ReadLink(current, status.st_size, target)) {
      // The system resolves what is left, or tells why it cannot.
      Attributes attributes = AttributesOf(current);
      // The attributes were read beforehand because this line empties current, and inside the
      // braces the move would come first.
      return {std::move(current), attributes};
    }
    if (target.empty() || target.front() != '/') {
      // Relative to the folder holding the link.
      const auto slash = current.find_last_of('/');
      // A link /a/x to "b" gives /a/b. A link without a slash in its own path keeps its target
      // relative to the working folder.
      target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
    current = std::move(target);
  }
}

void Apply(int fd, const Attributes& attributes) {
  if (!attributes.exists) return;
  // Owner and group first: changing them clears the set-id bits. Where the
  // owner cannot be given, the group may still be.
  const auto owner = static_cast<uid_t>(attributes.owner);
  const auto group = static_cast<gid_t>(attributes.group);
  // An id of -1 leaves the owner as it is. All of this is best effort: the caller is not told what
  // could not be set.
  if (::fchown(fd, owner, group) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), group);
  (void)::fchmod(fd, static_cast<mode_t>(attributes.mode));
}

// AT_EACCESS checks with the effective ids, as opening the file will; the default is the real ids,
// which differ in a set-id program.
bool MayWrite(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  // stat follows links, so a link and its target count as the same file. A path that cannot be
  // examined matches nothing.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool ReplaceByExchange([[maybe_unused]] const std::string& from, [[maybe_unused]] const std::string& to) {
#if defined(RENAME_EXCHANGE)
  // Swaps both names in one step, so that `to` is never absent; the old file then sits under
  // `from` and is removed there.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0) return false;
  // unlink, never rmdir: should a folder have taken the name in the
  // meantime, it goes back where it was.
  if (::unlink(from.c_str()) == 0) return true;
  const int error = errno;
  (void)::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
  // Brings back the reason unlink failed, which swapping back may have overwritten.
  errno = error;
#endif
  return false;
}

#endif

long long Read(int fd, char* buffer, std::size_t size) {
  // Larger requests are cut, not refused, so a caller has to go on reading until 0 comes back.
  if (size > kMaxTransfer) size = kMaxTransfer;
  for (;;) {
#if defined(_WIN32)
    const long long n = _read(fd, buffer, static_cast<unsigned>(size));
#else
    const long long n = ::read(fd, buffer, size);
#endif
    // A read interrupted by a signal before it got any data is started again.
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
    if (n < 0) return false;
    if (n == 0) {
      // A write that takes nothing and reports no error would keep the loop going forever, so it
      // counts as a full disk.
      errno = ENOSPC;
      return false;
    }
    // A short write goes on where it stopped: of 100 bytes with 60 taken, 40 remain. After a
    // failure the file may hold the part already written.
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
  // Not repeated after EINTR: Linux has let go of the descriptor by then, and a second call could
  // close one that another thread has just been given.
  return ::close(fd) == 0;
#endif
}

// Failure is not reported, and errno may change, so a reason still needed has to be saved before
// the call.
void Remove(const std::string& path) {
#if defined(_WIN32)
  _wremove(SystemPath(path).c_str());
#else
  std::remove(path.c_str());
#endif
}

}  // namespace common::raw_file
