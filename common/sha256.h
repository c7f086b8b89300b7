// SHA-256 (FIPS 180-4), fed in pieces of any size. On x86-64 processors
// with the SHA instructions those make the digest, about three times as fast;
// elsewhere portable code does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

class Sha256 {
 public:
  using Digest = std::array<unsigned char, 32>;

  Sha256();

  void Update(std::string_view bytes);
  void Update(const unsigned char* data, std::size_t size);

  // The digest of every byte given so far. More bytes may follow.
  Digest Finish() const;
  // The same as 64 lower-case hex digits.
  std::string HexDigest() const;

 private:
  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> block_{};
  std::size_t buffered_ = 0;  // bytes in block_
  std::uint64_t length_ = 0;  // bytes given in all
};

// The digest of `bytes`, as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// A digest as 64 lower-case hex digits.
std::string HexOf(const Sha256::Digest& digest);

// For the tests: whether this processor has the SHA instructions, and
// making the digests without them (false) or with them where there are
// (true, the default).
bool Sha256HasInstructions();
void UseSha256Instructions(bool use);

}  // namespace common
