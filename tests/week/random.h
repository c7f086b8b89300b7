// A random source that gives the same numbers for a seed on every platform:
// the engine is specified to the bit, and the draws are made here rather
// than by the standard distributions, whose results differ between libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace week {

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}

  // From 0 to n - 1; n > 0.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
  // From low to high, both included.
  int Between(int low, int high) {
    return low + static_cast<int>(Below(static_cast<std::size_t>(high - low) + 1));
  }
  // True with the probability p.
  bool Chance(double p) { return static_cast<double>(engine_() >> 11) * 0x1.0p-53 < p; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace week
