/*
 * Splits each path after its second-last separator, stores the folder part once and appends the
 * rest to a text block; Path joins the two again through the entry the number indexes.
 */
#include "pipeline/report_paths.h"

#include <cstring>

#include "common/files/path_text.h"

namespace batch {

namespace {

// The position in `path` where its last two parts begin.
std::size_t TailStart(std::string_view path) {
  std::size_t parts = 0;
  for (std::size_t i = path.size(); i > 0; --i) {
    // "/d/run/A.D/r.txt" gives 7, so the folder is "/d/run/" and the tail "A.D/r.txt".
    if (common::IsPathSeparator(path[i - 1]) && ++parts == 2) return i;
  }
  return 0;
}

}  // namespace

ReportPaths::Id ReportPaths::Add(std::string_view path) {
  const std::size_t start = TailStart(path);
  const std::string folder(path.substr(0, start));
  const auto [found, added] = folder_ids_.try_emplace(folder, static_cast<std::uint32_t>(folders_.size()));
  if (added) folders_.push_back(folder);
  const std::string_view tail = path.substr(start);
  // The room checked includes the closing NUL, so appending never reallocates a block; a tail too
  // long for kBlockBytes gets a block reserved to its length.
  if (blocks_.empty() || blocks_.back().size() + tail.size() + 1 > blocks_.back().capacity()) {
    blocks_.emplace_back().reserve(std::max(kBlockBytes, tail.size() + 1));
  }
  std::string& block = blocks_.back();
  entries_.push_back(
      {found->second, static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size())});
  block.append(tail);
  block.push_back('\0');
  return static_cast<Id>(entries_.size() - 1);
}

std::string ReportPaths::Path(Id id) const {
  const Entry& entry = entries_.at(id);
  return folders_[entry.folder] + (blocks_[entry.block].data() + entry.offset);
}

}  // namespace batch
