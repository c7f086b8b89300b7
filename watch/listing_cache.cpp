/*
 * Answers listings of folders at and below a root from memory while a folder's modification time
 * stays the same, and reads the disk otherwise. The folders form a tree: Find walks it from the
 * top, and ListAnew reads a folder, lets Keep store its names and decides whether its time may be
 * relied on. A folder gets a place in the tree once its parent has been listed, so callers gain
 * from listing parents first. Once times prove unreliable, distrust_ makes List read the disk at
 * every call.
 */
#include "watch/listing_cache.h"

#include <algorithm>

#include "watch/watch_clock.h"
#include "common/files/path_text.h"
#include "common/files/raw_file.h"

namespace batch {

namespace {

// Listings of folders changed this recently are read again at the next poll:
// file systems keep times in steps up to 2 s (FAT), and a share's clock may
// run a little apart from ours.
constexpr long long kMarginNs = 3'000'000'000LL;
// No folder of a file system that keeps times is older than 1980-01-01
// (the first time FAT can hold).
constexpr long long kEarliestKeptNs = 315'532'800LL * 1'000'000'000LL;

}  // namespace

std::string ListingCache::List(const std::string& folder, std::vector<data_conv::ListedEntry>& entries,
                               const data_conv::OnEntryError& on_entry_error, long long trust_before) {
  Folder* const listed = Find(folder);
  if (listed == nullptr) return data_conv::ListFolder(folder, entries, on_entry_error);
  // The empty status does no harm, since ListAnew keeps no time while distrust_ is set.
  if (distrust_ != Distrust::kNone) return ListAnew(*listed, folder, {}, entries, on_entry_error);
  // A kept listing without subfolders and with a time before trust_before is given without asking
  // the system, so a change since then goes unseen here. A folder with subfolders still has its
  // time compared below.
  if (listed->modified != kNotKept && listed->modified < trust_before && listed->folders.empty()) {
    Unpack(*listed, entries);
    return {};
  }
  // The time is taken before the listing: a change while it is read shows
  // as a new time at the next poll.
  const common::raw_file::Attributes status = common::raw_file::AttributesOf(folder);
  if (listed->modified != kNotKept && status.folder && listed->modified == status.modified) {
    Unpack(*listed, entries);
    return {};
  }
  return ListAnew(*listed, folder, status, entries, on_entry_error);
}

// Reads the folder even when its time is unchanged. That lets ListAnew catch a change the time did
// not show, which List cannot, as it returns early on an equal time.
std::string ListingCache::Relist(const std::string& folder, std::vector<data_conv::ListedEntry>& entries,
                                 const data_conv::OnEntryError& on_entry_error) {
  Folder* const listed = Find(folder);
  if (listed == nullptr) return data_conv::ListFolder(folder, entries, on_entry_error);
  return ListAnew(*listed, folder, common::raw_file::AttributesOf(folder), entries, on_entry_error);
}

std::string ListingCache::ListAnew(Folder& listed, const std::string& folder,
                                   const common::raw_file::Attributes& status,
                                   std::vector<data_conv::ListedEntry>& entries,
                                   const data_conv::OnEntryError& on_entry_error) {
  bool entry_failed = false;
  const std::string problem =
      data_conv::ListFolder(folder, entries, [&](const std::string& name, const std::string& reason) {
        entry_failed = true;
        on_entry_error(name, reason);
      });
  // An equal time with other names means that changes here do not show in the time. A listing with
  // a failed entry proves nothing, as the name may be missing for that reason.
  if (problem.empty() && distrust_ == Distrust::kNone && status.folder) {
    if (status.modified < kEarliestKeptNs) {
      distrust_ = Distrust::kNotKept;
    } else if (listed.modified == status.modified && !entry_failed && OtherNames(listed, entries)) {
      distrust_ = Distrust::kUnannounced;
    }
  }
  // Forgotten first, so that a failure leaves the folder to be read again. Its old names and
  // subfolders stay, and what is kept below can still be found.
  listed.modified = kNotKept;
  if (!problem.empty()) return problem;
  // Its folders are kept even when its own listing may not be, so that
  // what is kept below it stays.
  if (Keep(listed, entries) && !entry_failed && status.folder && WallNowNs() - status.modified >= kMarginNs &&
      distrust_ == Distrust::kNone)
    listed.modified = status.modified;
  return problem;
}

// Both sides are sorted because Unpack gives folders first, whatever order the system listed them
// in.
bool ListingCache::OtherNames(const Folder& listed, const std::vector<data_conv::ListedEntry>& entries) {
  std::vector<data_conv::ListedEntry> kept;
  Unpack(listed, kept);
  if (kept.size() != entries.size()) return true;
  std::vector<std::string_view> before;
  std::vector<std::string_view> now;
  for (const data_conv::ListedEntry& entry : kept) before.push_back(entry.name);
  for (const data_conv::ListedEntry& entry : entries) now.push_back(entry.name);
  std::sort(before.begin(), before.end());
  std::sort(now.begin(), now.end());
  return before != now;
}

// With the root "tree", "tree/a//b/" goes from top_ to "a" to "b"; repeated and trailing
// separators are skipped. The pointer holds until Keep replaces the folders of a parent.
ListingCache::Folder* ListingCache::Find(const std::string& folder) {
  if (folder.compare(0, root_.size(), root_) != 0) return nullptr;
  std::string_view below = std::string_view(folder).substr(root_.size());
  // "tree2" is not below "tree".
  if (!below.empty() && !root_.empty() && !common::EndsInSystemSeparator(root_) &&
      common::kSystemSeparators.find(below.front()) == std::string_view::npos) {
    return nullptr;
  }
  Folder* at = &top_;
  while (at != nullptr) {
    const std::size_t start = below.find_first_not_of(common::kSystemSeparators);
    if (start == std::string_view::npos) return at;
    below.remove_prefix(start);
    const std::size_t end = below.find_first_of(common::kSystemSeparators);
    at = Child(*at, below.substr(0, end));
    below = end == std::string_view::npos ? std::string_view() : below.substr(end);
  }
  return nullptr;
}

ListingCache::Folder* ListingCache::Child(Folder& parent, std::string_view name) {
  const auto name_of = [&](const Folder& child) { return std::string_view(parent.names.c_str() + child.name_at); };
  const auto found =
      std::lower_bound(parent.folders.begin(), parent.folders.end(), name,
                       [&](const Folder& child, std::string_view wanted) { return name_of(child) < wanted; });
  return found != parent.folders.end() && name_of(*found) == name ? &*found : nullptr;
}

// Adds to `entries` without clearing it. The first folders.size() names are the subfolders, the
// rest are other entries.
void ListingCache::Unpack(const Folder& listed, std::vector<data_conv::ListedEntry>& entries) {
  std::size_t at = 0;
  for (std::size_t i = 0; at < listed.names.size(); ++i) {
    const std::size_t end = listed.names.find('\0', at);
    entries.push_back({listed.names.substr(at, end - at), i < listed.folders.size(), std::nullopt});
    at = end + 1;
  }
}

// Packs folders "b" and "a" and a file "x" as "a\0b\0x\0", with name_at 0 and 2. The folders are
// sorted for the binary search in Child.
bool ListingCache::Keep(Folder& listed, const std::vector<data_conv::ListedEntry>& entries) {
  std::vector<std::string_view> folders;
  std::size_t length = 0;
  for (const data_conv::ListedEntry& entry : entries) {
    if (entry.folder) folders.push_back(entry.name);
    length += entry.name.size() + 1;
  }
  // name_at has 32 bits; a longer listing is dropped together with all that was kept below it.
  if (length > std::numeric_limits<std::uint32_t>::max()) {
    listed.names.clear();
    listed.folders.clear();
    return false;
  }
  std::sort(folders.begin(), folders.end());
  std::string names;
  names.reserve(length);
  std::vector<Folder> kept;
  kept.reserve(folders.size());
  for (const std::string_view name : folders) {
    // A subfolder listed before moves over with its own subtree, and one no longer listed is
    // dropped. The old names must stay until this loop ends, for Child reads them.
    Folder* const before = Child(listed, name);
    kept.push_back(before != nullptr ? std::move(*before) : Folder{});
    kept.back().name_at = static_cast<std::uint32_t>(names.size());
    names += name;
    names += '\0';
  }
  for (const data_conv::ListedEntry& entry : entries) {
    if (entry.folder) continue;
    names += entry.name;
    names += '\0';
  }
  listed.names = std::move(names);
  listed.folders = std::move(kept);
  return true;
}

// A folder without a kept time does not count itself, but those below it still may.
std::size_t ListingCache::KeptIn(const Folder& folder) {
  std::size_t count = folder.modified != kNotKept ? 1 : 0;
  for (const Folder& below : folder.folders) count += KeptIn(below);
  return count;
}

}  // namespace batch
