// Paths in the order they were added, in little memory: each is stored as
// what differs from the path before it (how much of the earlier one's start
// and end it shares, and the bytes in between), every 64th in full so that
// any path is decoded from at most 63 before it. The paths of a folder walk,
// one after the other, differ by a few bytes and take about four each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

class PathLog {
 public:
  // Adds `path`; its number is the count of paths added before it.
  std::uint64_t Add(std::string_view path);
  std::uint64_t Size() const { return size_; }
  // The path numbered `number` (below Size()).
  std::string Get(std::uint64_t number) const;

  // Reads the paths in order, from the first: Next() gives each in turn.
  class Reader {
   public:
    explicit Reader(const PathLog& log) : log_(log) {}
    bool Next(std::string& path);

   private:
    const PathLog& log_;
    std::uint64_t number_ = 0;
    std::size_t chunk_ = 0;
    std::size_t offset_ = 0;
  };

 private:
  static constexpr std::uint64_t kRun = 64;  // paths from one stored whole to the next
  static constexpr std::size_t kChunkBytes = 16 * 1024;

  struct Chunk {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  struct Position {
    std::uint32_t chunk = 0;
    std::uint32_t offset = 0;
  };

  // Decodes the entry at chunk/offset onto `path` (the path before it) and
  // moves past it.
  void Decode(std::size_t& chunk, std::size_t& offset, std::string& path) const;

  std::vector<Chunk> chunks_;
  std::vector<Position> runs_;  // where each run of kRun paths starts
  std::string last_;
  std::uint64_t size_ = 0;
};

}  // namespace batch
