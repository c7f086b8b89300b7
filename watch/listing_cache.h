// Folder listings kept between two polls of a folder tree. Adding, removing
// or renaming an entry changes a folder's modification time, so a folder
// whose time is what it was when it was listed holds the same entries: a
// poll then costs one status call per folder instead of reading each one.
// Only listings older than a margin are kept, since a change within the
// same tick of the file system's clock leaves the time as it was. A folder
// that holds no folders (a data folder) and is unchanged for long may be
// trusted without its status call; a full listing (the watcher's rescan)
// catches whatever that lets slip. Folders that hold folders are few and
// always looked at, so that a new sequence shows at the next poll.
//
// Some file systems keep no folder times (a share through a FUSE client
// gives 1970-01-01) or keep times that do not move with the entries: once a
// folder's time is before 1980, or a new listing of a folder whose time is
// unchanged holds other entries, no time is trusted any more and every
// folder is read at every poll.
//
// The listings are kept as a tree of the folders, each name held once in
// its parent's listing: a path per folder would cost more than the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files/raw_file.h"
#include "data_conv/folder_listing.h"

namespace batch {

class ListingCache {
 public:
  // `root` is the folder the listings are kept under, as the walk of
  // data_conv::FindReports gives it to its lister (common::SystemPathText).
  explicit ListingCache(std::string root = {}) : root_(std::move(root)) {}

  // Lists `folder` as data_conv::ListFolder does, from the listing kept for
  // it where that is still true, and keeps it; the listing of a folder
  // without folders last changed before `trust_before` (nanoseconds since
  // 1970) is taken without looking. A kept listing gives names only: the
  // attributes a system's listing tells (Windows) come with a new reading.
  std::string List(const std::string& folder, std::vector<data_conv::ListedEntry>& entries,
                   const data_conv::OnEntryError& on_entry_error, long long trust_before);
  // Lists `folder` anew, as a full look does, and keeps the listing for the
  // polls after it.
  std::string Relist(const std::string& folder, std::vector<data_conv::ListedEntry>& entries,
                     const data_conv::OnEntryError& on_entry_error);

  // Why folder times are not trusted, if they are not.
  enum class Distrust : std::uint8_t { kNone, kNotKept, kUnannounced };
  Distrust Distrusted() const { return distrust_; }

  // Forgets every listing (not that times are not trusted).
  void Clear() { top_ = Folder{}; }
  // How many listings are kept.
  std::size_t Kept() const { return KeptIn(top_); }

 private:
  static constexpr long long kNotKept = std::numeric_limits<long long>::min();
  // A folder as last listed: the names of its folders, in byte order, then
  // those of its reports, each followed by '\0'; and its folders in that
  // order, whose own names are thus held here.
  struct Folder {
    long long modified = kNotKept;  // when its listing is kept
    std::string names;
    std::vector<Folder> folders;
    std::uint32_t name_at = 0;  // where its name starts in its parent's names
  };

  Folder* Find(const std::string& folder);
  std::string ListAnew(Folder& listed, const std::string& folder, const common::raw_file::Attributes& status,
                       std::vector<data_conv::ListedEntry>& entries, const data_conv::OnEntryError& on_entry_error);
  // True when `entries` are not the names kept for `listed`.
  static bool OtherNames(const Folder& listed, const std::vector<data_conv::ListedEntry>& entries);
  static Folder* Child(Folder& parent, std::string_view name);
  static void Unpack(const Folder& listed, std::vector<data_conv::ListedEntry>& entries);
  // False when the names are too many to keep.
  static bool Keep(Folder& listed, const std::vector<data_conv::ListedEntry>& entries);
  static std::size_t KeptIn(const Folder& folder);

  std::string root_;
  Folder top_;  // the root
  Distrust distrust_ = Distrust::kNone;
};

}  // namespace batch
