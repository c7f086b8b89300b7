// A text in a fixed buffer of N bytes: at most N - 1 characters, longer
// values cut to that room. NUL is an ordinary character here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace common {

template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t kCapacity = N - 1;

  void Assign(std::string_view value) {
    length_ = value.size() < kCapacity ? value.size() : kCapacity;
    for (std::size_t i = 0; i < length_; ++i) data_[i] = value[i];
  }
  void Clear() {
    data_.fill('\0');
    length_ = 0;
  }
  std::string_view View() const { return std::string_view(data_.data(), length_); }

 private:
  std::array<char, N> data_{};
  std::size_t length_ = 0;
};

}  // namespace common
