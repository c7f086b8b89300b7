// Folder listings kept between two polls of a folder tree. Adding, removing
// or renaming an entry changes a folder's modification time, so a folder
// whose time is what it was when it was listed holds the same entries: a
// poll then costs one status call per folder instead of reading each one.
// Only listings older than a margin are kept, since a change within the
// same tick of the file system's clock leaves the time as it was. A folder
// unchanged for long may be trusted without its status call; a full listing
// (the watcher's rescan) catches whatever that lets slip.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data_conv/folder_listing.h"

namespace batch {

class ListingCache {
 public:
  // `root` is the folder the listings are kept under, as the walk of
  // data_conv::FindReports gives it to its lister (common::SystemPathText).
  explicit ListingCache(std::string root = {}) : root_(std::move(root)) {}

  // Lists `folder` as data_conv::ListFolder does, from the listing kept for
  // it where that is still true, and keeps it; a listing of a folder last
  // changed before `trust_before` (nanoseconds since 1970) is taken without
  // looking.
  std::string List(const std::string& folder, std::vector<data_conv::ListedEntry>& entries,
                   const data_conv::OnEntryError& on_entry_error, long long trust_before);

  // Forgets every listing (at a full listing, so that folders gone since
  // leave nothing behind).
  void Clear() { listings_.clear(); }
  std::size_t Size() const { return listings_.size(); }

 private:
  struct Listing {
    long long modified = 0;
    std::string names;  // per entry: 'd' (folder) or 'f', the name, '\0'
  };

  std::string root_;
  // By the folder's path below the root.
  std::unordered_map<std::string, Listing> listings_;
  // The system's listing tells each report's attributes (Windows), which a
  // kept listing would not: nothing is kept then, as nothing would be saved.
  bool listing_tells_attributes_ = false;
};

}  // namespace batch
