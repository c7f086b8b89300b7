// The lock of a destination on POSIX: flock on a file of the machine's lock
// folder, which holds the holder's note too.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/files/raw_file.h"
#include "watch/destination_lock_system.h"

namespace batch::lock_system {

struct Lock {
  int fd = -1;
  bool writable = false;  // opened for writing: the note can be left in it
  std::string path;
};

namespace {

constexpr std::size_t kLongestNote = 4096;
// The lock is given up to holders that remove their file this many times in
// a row before the attempt counts as failed.
constexpr int kNameAttempts = 8;

// Locks lie where every process of the machine finds them, whatever account
// it runs as and whatever its environment: in a folder of root's that
// everybody may add files to, with the sticky bit, so that nobody can
// remove or replace another's file. /run/lock on most systems (it outlives
// no boot, nor does a lock), else /tmp.
std::string LockFolder() {
  for (const char* folder : {"/run/lock", "/var/lock", "/tmp"}) {
    struct stat status {};
    if (::lstat(folder, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != 0) continue;
    if ((status.st_mode & S_IWOTH) == 0 || (status.st_mode & S_ISVTX) == 0) continue;
    return folder;
  }
  return {};
}

std::string LockPath(const std::string& key) {
  const std::string folder = LockFolder();
  return folder.empty() ? std::string() : folder + "/corvane-convert-" + key + ".lock";
}

// Never through a link (another account's, leading to a file of ours), and
// never waiting for a pipe. The mode counts only where O_CREAT makes it.
int OpenLockFile(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
}

// The lock file opened, created if there is none; -1 with errno.
int OpenOrCreate(const std::string& path, bool& writable) {
  for (;;) {
    writable = true;
    int fd = OpenLockFile(path, O_RDWR);
    if (fd < 0 && errno == EACCES) {
      // Another account's: it can be locked all the same.
      writable = false;
      fd = OpenLockFile(path, O_RDONLY);
    }
    if (fd >= 0 || errno != ENOENT) return fd;
    // Made only where there is no file: O_CREAT on another account's file in
    // a sticky folder may be refused although it could be opened.
    fd = OpenLockFile(path, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0) {
      // Whatever the umask: others read the note.
      ::fchmod(fd, 0644);
      writable = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
}

std::string Failure(const std::string& path, int error) { return path + ": " + common::raw_file::ErrorText(error); }

}  // namespace

void LockDeleter::operator()(Lock* lock) const {
  // The file goes while it is held, so that nobody takes a lock on it once
  // it has no name (which TryTake would not count anyway); another
  // account's file stays, for the sticky folder keeps it.
  struct stat opened {};
  struct stat named {};
  if (::fstat(lock->fd, &opened) == 0 && opened.st_uid == ::geteuid() && ::lstat(lock->path.c_str(), &named) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    ::unlink(lock->path.c_str());
  }
  ::close(lock->fd);
  delete lock;
}

Attempt TryTake(const std::string& key, HeldLock& lock, std::string& problem) {
  const std::string path = LockPath(key);
  if (path.empty()) {
    problem = "no folder for locks (/run/lock or /tmp, root's, sticky and open to all)";
    return Attempt::kFailed;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    bool writable = false;
    const int fd = OpenOrCreate(path, writable);
    if (fd < 0) {
      problem = Failure(path, errno);
      return Attempt::kFailed;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1) {
      ::close(fd);
      problem = path + ": " + common::raw_file::NotRegularText(S_ISDIR(opened.st_mode));
      return Attempt::kFailed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return Attempt::kBusy;
      problem = Failure(path, error);
      return Attempt::kFailed;
    }
    // The holder before removes its file as it ends: the lock counts only
    // on the file that has the name.
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      lock.reset(new Lock{fd, writable, path});
      return Attempt::kTaken;
    }
    ::close(fd);
  }
  problem = path + ": removed at every attempt to lock it";
  return Attempt::kFailed;
}

bool Held(const std::string& key) {
  const std::string path = LockPath(key);
  if (path.empty()) return false;
  const int fd = OpenLockFile(path, O_RDONLY);
  if (fd < 0) return false;
  // A shared lock, given back as the file is closed.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

bool WriteNote(Lock& lock, const std::string& note) {
  if (!lock.writable || ::ftruncate(lock.fd, 0) != 0) return false;
  return ::pwrite(lock.fd, note.data(), note.size(), 0) == static_cast<ssize_t>(note.size());
}

std::string ReadNote(const std::string& key) {
  const std::string path = LockPath(key);
  if (path.empty()) return {};
  const int fd = OpenLockFile(path, O_RDONLY);
  if (fd < 0) return {};
  std::string note(kLongestNote, '\0');
  struct stat opened {};
  const ssize_t size =
      ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) ? ::pread(fd, note.data(), note.size(), 0) : -1;
  ::close(fd);
  note.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return note;
}

}  // namespace batch::lock_system
