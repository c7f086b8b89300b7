// SHA-256 (FIPS 180-4), fed in pieces of any size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

class Sha256 {
 public:
  Sha256();

  void Update(std::string_view bytes);
  void Update(const unsigned char* data, std::size_t size);

  // The digest of every byte given so far, as 64 lower-case hex digits.
  // More bytes may follow.
  std::string HexDigest() const;

 private:
  void Compress(const unsigned char* block);

  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> block_{};
  std::size_t buffered_ = 0;  // bytes in block_
  std::uint64_t length_ = 0;  // bytes given in all
};

// The digest of `bytes`, as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace common
