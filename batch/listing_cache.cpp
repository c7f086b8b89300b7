#include "batch/listing_cache.h"

#include "batch/watch_clock.h"
#include "common/raw_file.h"

namespace batch {

namespace {

// Listings of folders changed this recently are read again at the next poll:
// file systems keep times in steps up to 2 s (FAT), and a share's clock may
// run a little apart from ours.
constexpr long long kMarginNs = 3'000'000'000LL;

void Unpack(const std::string& names, std::vector<data_conv::ListedEntry>& entries) {
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\0', at);
    entries.push_back({names.substr(at + 1, end - at - 1), names[at] == 'd', std::nullopt});
    at = end + 1;
  }
}

}  // namespace

std::string ListingCache::List(const std::string& folder, std::vector<data_conv::ListedEntry>& entries,
                               const data_conv::OnEntryError& on_entry_error, long long trust_before) {
  if (listing_tells_attributes_) return data_conv::ListFolder(folder, entries, on_entry_error);
  const std::string key = folder.compare(0, root_.size(), root_) == 0 ? folder.substr(root_.size()) : folder;
  const auto kept = listings_.find(key);
  if (kept != listings_.end() && kept->second.modified < trust_before) {
    Unpack(kept->second.names, entries);
    return {};
  }
  // The time is taken before the listing: a change while it is read shows
  // as a new time at the next poll.
  const common::raw_file::Attributes status = common::raw_file::AttributesOf(folder);
  if (kept != listings_.end() && status.folder && kept->second.modified == status.modified) {
    Unpack(kept->second.names, entries);
    return {};
  }
  bool entry_failed = false;
  const std::string problem =
      data_conv::ListFolder(folder, entries, [&](const std::string& name, const std::string& reason) {
        entry_failed = true;
        on_entry_error(name, reason);
      });
  if (!problem.empty() || entry_failed || !status.folder || WallNowNs() - status.modified < kMarginNs) {
    listings_.erase(key);
    return problem;
  }
  Listing listing{status.modified, {}};
  for (const data_conv::ListedEntry& entry : entries) {
    if (entry.attributes) {
      listing_tells_attributes_ = true;
      listings_.clear();
      return problem;
    }
    listing.names += entry.folder ? 'd' : 'f';
    listing.names += entry.name;
    listing.names += '\0';
  }
  listings_[key] = std::move(listing);
  return problem;
}

}  // namespace batch
