// The latest line for each data file the log names, kept small: a log may
// name hundreds of thousands. Per data file: its name (its folder kept once
// for all the data files in it), the SHA-256 the line gives and where that
// line is; the rest of the line is read again when needed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/sha256.h"

namespace verify {

class DataFileTable {
 public:
  struct Entry {
    common::Sha256::Digest sha256;
    std::uint64_t where = 0;  // the line: its log file (the top 16 bits) and its offset there
    std::uint32_t line = 0;   // its number in that file (at most 2^32 - 1)
    std::uint32_t key = 0;    // the folder and name, in the table's own store
  };
  static constexpr std::uint64_t kMaxOffset = (std::uint64_t{1} << 48) - 1;

  static std::uint64_t Where(std::size_t log, std::uint64_t offset) {
    return static_cast<std::uint64_t>(log) << 48 | (offset & kMaxOffset);
  }
  static std::size_t LogOf(std::uint64_t where) { return static_cast<std::size_t>(where >> 48); }
  static std::uint64_t OffsetOf(std::uint64_t where) { return where & kMaxOffset; }

  DataFileTable();
  ~DataFileTable();

  // The data file `path` was written as the line at `where` says; a line
  // later in the record replaces what an earlier one said.
  void Put(std::string_view path, const common::Sha256::Digest& sha256, std::uint64_t where, std::uint64_t line);

  std::size_t Size() const { return size_; }
  const Entry& At(std::size_t index) const;
  // The data file's path: its folder as the log first named it, its name.
  std::string PathOf(const Entry& entry) const;

  // The folders of the data files, as the log first named each.
  const std::vector<std::string>& Folders() const { return folders_; }
  // The entry of the data file `name` in folder `folder`, if the log names it.
  std::optional<std::size_t> Find(std::uint32_t folder, std::string_view name) const;

 private:
  struct Key {
    std::uint32_t folder;
    std::string_view name;
  };
  Key KeyAt(std::uint32_t key) const;
  std::uint32_t Store(std::uint32_t folder, std::string_view name);
  std::uint32_t FolderId(std::string_view folder);
  Entry& Slot(std::size_t index);
  static std::uint64_t Hash(std::uint32_t folder, std::string_view name);
  std::optional<std::size_t> Lookup(std::uint32_t folder, std::string_view name, std::uint64_t hash) const;
  void Grow();

  static constexpr std::size_t kEntriesPerChunk = 4096;
  static constexpr std::size_t kStoreChunk = 1 << 16;

  std::vector<std::unique_ptr<Entry[]>> entries_;
  std::size_t size_ = 0;
  std::vector<std::unique_ptr<char[]>> store_;  // names, in chunks that never move
  std::size_t store_used_ = kStoreChunk;        // in the last chunk
  std::vector<std::uint32_t> slots_;            // entry index + 1, or 0: open addressing
  std::vector<std::string> folders_;
  std::unordered_map<std::string, std::uint32_t> folder_ids_;  // by the folder as compared
};

}  // namespace verify
