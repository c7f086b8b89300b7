// A line in a heap buffer of exactly its length, so that a parser reading
// one byte past it trips AddressSanitizer (a std::string's spare room, or a
// reader's buffer, would hide the read).
#pragma once

#include <cstring>
#include <memory>
#include <string_view>

namespace report_builder {

class ExactLine {
 public:
  explicit ExactLine(std::string_view line) : size_(line.size()), bytes_(new char[line.size() == 0 ? 1 : line.size()]) {
    if (size_ > 0) std::memcpy(bytes_.get(), line.data(), size_);
  }
  // An empty line points at a buffer of one byte past which nothing may be read.
  std::string_view View() const { return {bytes_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

}  // namespace report_builder
