// The system's change notices for watched folders. A notice is a hint that
// names where something changed; the watcher then looks there, and a full
// look now and then is the truth. Linux watches folder by folder (inotify),
// Windows a whole tree per root (ReadDirectoryChangesW).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace batch {

// Where change notices are used.
enum class NoticeUse {
  kLocalDisks,  // roots on a local disk (the default)
  kEverywhere,  // every root, shares included (--notify)
  kNowhere,     // none: every root is polled (--poll)
};

struct Notice {
  std::size_t root = 0;
  // The entry that changed (a report, a folder, any file), named from the
  // root as given and joined as the folder walk joins names.
  std::string path;
  // What the entry is, where the notice tells it.
  enum class Kind { kUnknown, kFolder, kFile } kind = Kind::kUnknown;
  // Notices for the root were lost or have ended (a full queue, the root
  // gone, an error): `path` is empty and `reason` says why.
  bool lost = false;
  std::string reason;
};

class NoticeSource {
 public:
  virtual ~NoticeSource() = default;

  // Whether `folder` is on a local disk, whose notices can be trusted: false
  // for a share and for a kind that cannot be told.
  virtual bool OnLocalDisk(const std::string& folder) = 0;
  // Starts notices for root number `root`, the folder `folder` as given,
  // ending any earlier ones for it: empty, or why they cannot be had.
  virtual std::string WatchRoot(std::size_t root, const std::string& folder) = 0;
  // Adds `folder`, a folder of the root's tree met by a look, where the
  // system watches folder by folder (the root itself included): empty, or
  // why not (such as a limit of watches reached). Folders come in the
  // walk's order, each after the folders above it.
  virtual std::string WatchFolder(std::size_t root, const std::string& folder) = 0;
  // Ends the notices for the root.
  virtual void EndRoot(std::size_t root) = 0;
  // True when notices wait to be taken; never blocks.
  virtual bool Pending() = 0;
  // Appends the notices that came since the last call.
  virtual void Take(std::vector<Notice>& notices) = 0;
};

// The system's notices: inotify on Linux, ReadDirectoryChangesW on Windows;
// none (every root polled) elsewhere.
std::unique_ptr<NoticeSource> MakeSystemNoticeSource();

}  // namespace batch
