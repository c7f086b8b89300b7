// Skipping a run of one byte value eight bytes at a time where the machine is
// little-endian: the blanks between a report's fields come in long runs.
// Nothing past `size` is read.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace common {

namespace byte_search_detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

inline std::uint64_t Word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

constexpr bool kByWords = std::endian::native == std::endian::little;

}  // namespace byte_search_detail

// The position of the first byte that is not `c`, or `size` when all are.
inline std::size_t FindOther(const char* data, std::size_t size, char c) {
  using namespace byte_search_detail;
  std::size_t at = 0;
  if constexpr (kByWords) {
    const std::uint64_t cs = kOnes * static_cast<unsigned char>(c);
    for (; at + 8 <= size; at += 8) {
      if (const std::uint64_t other = Word(data + at) ^ cs; other != 0) {
        return at + static_cast<std::size_t>(std::countr_zero(other) / 8);
      }
    }
  }
  for (; at < size; ++at) {
    if (data[at] != c) return at;
  }
  return size;
}

}  // namespace common
