// The data files a batch has written so far, each with the report it was
// last written from: what the line for a later report that replaces one
// names. A batch may write millions of data files, so each costs a few bytes:
// - the reports' paths, in the order written, in a PathLog;
// - an open-addressing index from a hash of the data file's key to the
//   number of its last report in the log; a slot packs that number with a
//   few more bits of the hash, in as few bytes as the numbers need.
// The keys themselves are not kept. A hash match is confirmed by computing
// the key again from the report's path, and so is each slot's place when the
// index grows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/path_log.h"

namespace batch {

class WrittenFiles {
 public:
  // The key of the data file that the report at a path writes.
  using KeyOf = std::function<std::string(const std::string& report)>;
  explicit WrittenFiles(KeyOf key_of);

  // The report the data file `key` was last written from, if any.
  std::optional<std::string> Find(std::string_view key) const;
  // Notes that the data file `key` has been written from `report`; returns
  // the report it had been written from before, if any.
  std::optional<std::string> Record(std::string_view key, const std::string& report);

  std::uint64_t DataFiles() const { return files_; }

 private:
  struct Place {
    std::size_t slot = 0;  // the key's slot, or the free one it would take
    std::optional<std::string> report;  // the key's report, when it has a slot
  };
  Place Locate(std::string_view key, std::uint64_t hash) const;
  std::size_t Home(std::uint64_t hash) const;
  std::uint64_t Tag(std::uint64_t hash) const;
  std::uint64_t Slot(std::size_t slot) const;
  void SetSlot(std::size_t slot, std::uint64_t value);
  // Sizes the index for the files and reports noted so far plus room to
  // grow, and fills it again from the log.
  void Rebuild();

  KeyOf key_of_;
  PathLog reports_;
  std::vector<unsigned char> slots_;
  std::size_t capacity_ = 0;  // slots
  unsigned width_ = 0;        // bytes per slot
  unsigned number_bits_ = 0;  // a slot's low bits: the report's number + 1, or 0 when free
  std::uint64_t files_ = 0;
};

}  // namespace batch
