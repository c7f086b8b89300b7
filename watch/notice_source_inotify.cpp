// Change notices with inotify: one instance per root, so that a full queue
// costs only that root its notices, and one watch per folder of its tree.
#include <poll.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>

#include "watch/notice_source.h"
#include "common/files/path_text.h"
#include "common/files/raw_file.h"

namespace batch {

namespace {

// A chain of folders no deeper than a path can be; deeper, it loops.
constexpr int kMaxDepth = 4096;
// What one read takes of a root's queue.
constexpr std::size_t kReadBytes = 64 * 1024;

constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// File systems whose changes all pass through this machine's kernel, so
// that inotify sees them. Shares (nfs, cifs, smb3), FUSE and kinds not
// listed are polled.
// The magic numbers linux/magic.h does not have are the kernel's own.
constexpr unsigned long kJfsMagic = 0x3153464AUL;
constexpr unsigned long kZfsMagic = 0x2FC12FC1UL;
constexpr unsigned long kBcachefsMagic = 0xCA451A4EUL;
constexpr unsigned long kNtfs3Magic = 0x7366746EUL;
constexpr unsigned long kNtfsMagic = 0x5346544EUL;
constexpr unsigned long kHfsPlusMagic = 0x482BUL;

bool IsLocalKind(unsigned long type) {
  switch (type & 0xffffffffUL) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3, ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case kJfsMagic:
    case REISERFS_SUPER_MAGIC:
    case kZfsMagic:
    case kBcachefsMagic:
    case OVERLAYFS_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:  // vfat, msdos
    case EXFAT_SUPER_MAGIC:
    case kNtfs3Magic:
    case kNtfsMagic:
    case kHfsPlusMagic:
    case ISOFS_SUPER_MAGIC:
    case UDF_SUPER_MAGIC:
    case SQUASHFS_MAGIC:
    case EROFS_SUPER_MAGIC_V1:
      return true;
    default:
      return false;
  }
}

// `path` lies inside `folder`.
bool IsInside(const std::string& path, const std::string& folder) {
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return common::EndsInSystemSeparator(folder) || common::IsPathSeparator(path[folder.size()]);
}

// `path` less `folder` and the separators after it.
std::string Below(const std::string& path, const std::string& folder) {
  std::size_t start = folder.size();
  while (start < path.size() && common::IsPathSeparator(path[start])) ++start;
  return path.substr(start);
}

class InotifySource : public NoticeSource {
 public:
  ~InotifySource() override {
    for (std::size_t root = 0; root < roots_.size(); ++root) EndRoot(root);
  }

  bool OnLocalDisk(const std::string& folder) override {
    struct statfs kind{};
    return ::statfs(folder.c_str(), &kind) == 0 && IsLocalKind(static_cast<unsigned long>(kind.f_type));
  }

  std::string WatchRoot(std::size_t root, const std::string& folder) override {
    if (root >= roots_.size()) roots_.resize(root + 1);
    EndRoot(root);
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return common::raw_file::ErrorText(errno);
    Root& state = roots_[root];
    state.fd = fd;
    state.folder = folder;
    return {};
  }

  std::string WatchFolder(std::size_t root, const std::string& folder) override {
    if (root >= roots_.size() || roots_[root].fd < 0) return "not watched";
    Root& state = roots_[root];
    const int wd = ::inotify_add_watch(state.fd, folder.c_str(), kEvents);
    if (wd < 0) {
      // Gone since the walk met it: the notice for its folder tells that.
      if (errno == ENOENT) return {};
      if (errno == ENOSPC) return "the system's limit of watched folders is reached (fs.inotify.max_user_watches)";
      return common::raw_file::ErrorText(errno);
    }
    // Each folder is kept as its name below the nearest folder above it
    // that is watched, so that a deep tree costs a name per folder.
    while (!state.chain.empty() && !IsInside(folder, state.chain.back().first)) state.chain.pop_back();
    Folder entry;
    entry.live = true;
    if (folder == state.folder) {
      state.root_wd = wd;
    } else if (!state.chain.empty()) {
      entry.parent = state.chain.back().second;
      entry.name = Below(folder, state.chain.back().first);
    } else {
      entry.name = IsInside(folder, state.folder) ? Below(folder, state.folder) : folder;
      entry.absolute = !IsInside(folder, state.folder);
    }
    if (static_cast<std::size_t>(wd) >= state.folders.size()) state.folders.resize(static_cast<std::size_t>(wd) + 1);
    state.folders[static_cast<std::size_t>(wd)] = std::move(entry);
    state.chain.emplace_back(folder, wd);
    return {};
  }

  void EndRoot(std::size_t root) override {
    if (root >= roots_.size()) return;
    Root& state = roots_[root];
    if (state.fd >= 0) ::close(state.fd);
    state = Root{};
  }

  bool Pending() override {
    fds_.clear();
    for (const Root& root : roots_) {
      if (root.fd < 0) continue;
      if (!root.lost.empty()) return true;
      fds_.push_back({root.fd, POLLIN, 0});
    }
    return !fds_.empty() && ::poll(fds_.data(), fds_.size(), 0) > 0;
  }

  void Take(std::vector<Notice>& notices) override {
    for (std::size_t root = 0; root < roots_.size(); ++root) {
      Root& state = roots_[root];
      if (state.fd < 0) continue;
      for (;;) {
        const ssize_t got = ::read(state.fd, buffer_, sizeof buffer_);
        if (got <= 0) {
          if (got < 0 && errno != EAGAIN && errno != EINTR && state.lost.empty()) {
            state.lost = common::raw_file::ErrorText(errno);
          }
          if (got < 0 && errno == EINTR) continue;
          break;
        }
        Parse(root, static_cast<std::size_t>(got), notices);
      }
      if (!state.lost.empty()) {
        Notice lost;
        lost.root = root;
        lost.lost = true;
        lost.reason = state.lost;
        notices.push_back(std::move(lost));
        EndRoot(root);
      }
    }
  }

 private:
  struct Folder {
    int parent = -1;     // the watch of the folder above, or -1: then `name` is below the root
    bool absolute = false;  // `name` is the whole path
    bool live = false;
    std::string name;
  };
  struct Root {
    int fd = -1;
    std::string folder;  // as given
    int root_wd = -1;
    std::deque<Folder> folders;                      // by watch descriptor
    std::vector<std::pair<std::string, int>> chain;  // the folders last added, from the top down
    std::string lost;                                // why its notices ended
  };

  std::string PathOf(const Root& root, int wd, int depth = 0) const {
    const Folder& folder = root.folders[static_cast<std::size_t>(wd)];
    if (folder.absolute) return folder.name;
    // Folders moved about may leave a chain that loops: it ends at the root.
    if (folder.parent < 0 || depth > kMaxDepth) return folder.name.empty() ? root.folder : common::JoinPath(root.folder, folder.name);
    return common::JoinPath(PathOf(root, folder.parent, depth + 1), folder.name);
  }

  void Parse(std::size_t root, std::size_t size, std::vector<Notice>& notices) {
    Root& state = roots_[root];
    std::size_t offset = 0;
    while (offset + sizeof(inotify_event) <= size) {
      inotify_event event;
      std::memcpy(&event, buffer_ + offset, sizeof event);
      const char* name = buffer_ + offset + sizeof event;
      offset += sizeof event + event.len;
      if (offset > size) break;
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        if (state.lost.empty()) state.lost = "notices were lost: too many changes at once";
        continue;
      }
      if (event.wd < 0 || static_cast<std::size_t>(event.wd) >= state.folders.size() ||
          !state.folders[static_cast<std::size_t>(event.wd)].live) {
        continue;
      }
      const bool is_root = event.wd == state.root_wd;
      if ((event.mask & IN_IGNORED) != 0) state.folders[static_cast<std::size_t>(event.wd)].live = false;
      if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
        // A folder below tells its own end through its parent's notices.
        if (is_root && state.lost.empty()) state.lost = "the folder went away";
        continue;
      }
      // A change of the folder's own attributes is told by its parent too.
      if (event.len == 0) continue;
      Notice notice;
      notice.root = root;
      notice.path = common::JoinPath(PathOf(state, event.wd), std::string_view(name, ::strnlen(name, event.len)));
      notice.kind = (event.mask & IN_ISDIR) != 0 ? Notice::Kind::kFolder : Notice::Kind::kFile;
      // A file written in many pieces gives a notice for each.
      if (!notices.empty() && notices.back().root == root && notices.back().path == notice.path) continue;
      notices.push_back(std::move(notice));
    }
  }

  std::vector<Root> roots_;
  std::vector<pollfd> fds_;
  alignas(inotify_event) char buffer_[kReadBytes];
};

}  // namespace

std::unique_ptr<NoticeSource> MakeSystemNoticeSource() { return std::make_unique<InotifySource>(); }

}  // namespace batch
