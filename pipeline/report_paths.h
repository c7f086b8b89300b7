// The paths of many reports kept small: each folder holding data folders
// once, and below it each data folder and report name once, in blocks that
// never move. A run keeps one path for each data file it wrote, to name the
// report it came from, and a path's number gives it back.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace batch {

class ReportPaths {
 public:
  using Id = std::uint32_t;

  Id Add(std::string_view path);
  std::string Path(Id id) const;
  bool Holds(Id id, std::string_view path) const { return Path(id) == path; }

 private:
  // Where a path's last two parts (the data folder and the report's name)
  // lie in the blocks, and the folder above them.
  struct Entry {
    std::uint32_t folder;
    std::uint32_t block;
    std::uint32_t offset;
  };
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  std::unordered_map<std::string, std::uint32_t> folder_ids_;
  std::vector<std::string> folders_;
  std::deque<std::string> blocks_;  // each ends its texts with a NUL; never grown past its first capacity
  std::deque<Entry> entries_;
};

}  // namespace batch
