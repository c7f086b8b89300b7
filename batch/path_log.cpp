/*
 * Packs a sequence of paths into append-only byte chunks and reads them back by number or in
 * order. Add encodes each path against last_, and Decode undoes one entry on top of the previous
 * path, so entries decode only forward from a run start, where the previous path counts as empty.
 * Get finds its run start in runs_, while Reader keeps its own place and goes through the same
 * Decode.
 */
#include "batch/path_log.h"

#include <algorithm>
#include <cstring>

namespace batch {

// An entry: one byte with the lengths of the shared end and of the new bytes
// (15 in either half: the rest follows as a number of its own), the length of
// the shared start, then the new bytes. Numbers take 7 bits a byte, lowest
// first, the top bit set on all but the last.

namespace {

constexpr std::size_t kInHeader = 15;

std::size_t NumberBytes(std::size_t value) {
  std::size_t bytes = 1;
  for (; value >= 0x80; value >>= 7) ++bytes;
  return bytes;
}

// 300 becomes 0xAC 0x02: the low 7 bits with the top bit set, then the rest.
unsigned char* PutNumber(unsigned char* at, std::size_t value) {
  for (; value >= 0x80; value >>= 7) *at++ = static_cast<unsigned char>(value | 0x80);
  *at++ = static_cast<unsigned char>(value);
  return at;
}

std::size_t GetNumber(const unsigned char*& at) {
  std::size_t value = 0;
  for (int shift = 0;; shift += 7) {
    const unsigned char byte = *at++;
    value |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

}  // namespace

std::uint64_t PathLog::Add(std::string_view path) {
  const bool run_start = size_ % kRun == 0;
  const std::string_view before = run_start ? std::string_view() : std::string_view(last_);
  const std::size_t most = std::min(before.size(), path.size());
  std::size_t start = 0;
  while (start < most && before[start] == path[start]) ++start;
  // Bounded by what the shared start leaves of the shorter path, so the two never overlap: "aa"
  // then "aaa" gives start 2, end 0, middle 1.
  std::size_t end = 0;
  while (end < most - start && before[before.size() - 1 - end] == path[path.size() - 1 - end]) ++end;
  const std::size_t middle = path.size() - start - end;

  const std::size_t bytes = 1 + NumberBytes(start) + (end >= kInHeader ? NumberBytes(end - kInHeader) : 0) +
                            (middle >= kInHeader ? NumberBytes(middle - kInHeader) : 0) + middle;
  // An entry never spans two chunks; one longer than kChunkBytes gets a chunk of exactly its size.
  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < bytes) {
    Chunk chunk;
    chunk.capacity = std::max(kChunkBytes, bytes);
    chunk.bytes = std::make_unique_for_overwrite<unsigned char[]>(chunk.capacity);
    chunks_.push_back(std::move(chunk));
  }
  Chunk& chunk = chunks_.back();
  // Noted only after the chunk is chosen, since this entry may have opened a new one.
  if (run_start) {
    runs_.push_back({static_cast<std::uint32_t>(chunks_.size() - 1), static_cast<std::uint32_t>(chunk.used)});
  }
  unsigned char* at = chunk.bytes.get() + chunk.used;
  *at++ = static_cast<unsigned char>((std::min(end, kInHeader) << 4) | std::min(middle, kInHeader));
  at = PutNumber(at, start);
  if (end >= kInHeader) at = PutNumber(at, end - kInHeader);
  if (middle >= kInHeader) at = PutNumber(at, middle - kInHeader);
  if (middle > 0) std::memcpy(at, path.data() + start, middle);
  chunk.used += bytes;
  last_.assign(path);
  return size_++;
}

void PathLog::Decode(std::size_t& chunk, std::size_t& offset, std::string& path) const {
  // Add left the rest of this chunk unused, so the next entry opens the following one.
  if (offset == chunks_[chunk].used) {
    ++chunk;
    offset = 0;
  }
  const unsigned char* const first = chunks_[chunk].bytes.get() + offset;
  const unsigned char* at = first;
  const unsigned char header = *at++;
  const std::size_t start = GetNumber(at);
  std::size_t end = header >> 4;
  if (end == kInHeader) end += GetNumber(at);
  std::size_t middle = header & 0x0f;
  if (middle == kInHeader) middle += GetNumber(at);
  // `path` must still hold the previous path unchanged: its size fixes where the shared end
  // begins.
  path.replace(start, path.size() - start - end, reinterpret_cast<const char*>(at), middle);
  offset += static_cast<std::size_t>(at - first) + middle;
}

std::string PathLog::Get(std::uint64_t number) const {
  const Position run = runs_[static_cast<std::size_t>(number / kRun)];
  std::size_t chunk = run.chunk;
  std::size_t offset = run.offset;
  std::string path;
  // Number 130 starts at 128 and decodes three entries.
  for (std::uint64_t n = number - number % kRun; n <= number; ++n) Decode(chunk, offset, path);
  return path;
}

bool PathLog::Reader::Next(std::string& path) {
  if (number_ == log_.size_) return false;
  if (number_ % kRun == 0) path.clear();
  log_.Decode(chunk_, offset_, path);
  ++number_;
  return true;
}

}  // namespace batch
