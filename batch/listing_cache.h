// Folder listings kept between two polls of a folder tree. Adding, removing
// or renaming an entry changes a folder's modification time, so a folder
// whose time is what it was when it was listed holds the same entries: a
// poll then costs one status call per folder instead of reading each one.
// Only listings older than a margin are kept, since a change within the
// same tick of the file system's clock leaves the time as it was; a full
// listing (the watcher's rescan) catches whatever slips past.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/raw_file.h"
#include "data_conv/folder_listing.h"

namespace batch {

class ListingCache {
 public:
  // Lists `folder` as data_conv::ListFolder does, from the listing kept for
  // it where that is still true; with `fresh`, reads it in any case and
  // keeps what it read.
  std::string List(const std::filesystem::path& folder, std::vector<data_conv::ListedEntry>& entries,
                   const data_conv::OnEntryError& on_entry_error, bool fresh);

  // Forgets every listing (before a full listing, so that folders gone
  // since leave nothing behind).
  void Clear() { listings_.clear(); }
  std::size_t Size() const { return listings_.size(); }

 private:
  struct IdHash {
    std::size_t operator()(const common::raw_file::FileId& id) const {
      return std::hash<unsigned long long>()(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
    }
  };
  struct Listing {
    long long modified = 0;
    std::string names;  // per entry: 'd' (folder) or 'f', the name, '\0'
  };

  std::unordered_map<common::raw_file::FileId, Listing, IdHash> listings_;
  // The system's listing tells each report's attributes (Windows), which a
  // kept listing would not: nothing is kept then, as nothing would be saved.
  bool listing_tells_attributes_ = false;
};

}  // namespace batch
