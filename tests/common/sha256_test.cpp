#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The examples of FIPS 180-4 and the one-million-'a' message.
const std::string kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string kTwoBlocksDigest = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
const std::string kLong =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
const std::string kLongDigest = "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1";
const std::string kMillionADigest = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

TEST(Sha256, GivesTheStandardDigests) {
  struct Case {
    const char* name;
    std::string message;
    std::string digest;
  };
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits: the length needs a block of its own", kTwoBlocks, kTwoBlocksDigest},
      {"896 bits", kLong, kLongDigest},
      {"one million 'a'", std::string(1000000, 'a'), kMillionADigest},
  };
  for (const auto& c : cases) EXPECT_EQ(common::Sha256Hex(c.message), c.digest) << c.name;
}

TEST(Sha256, GivesTheSameDigestHoweverTheBytesArePieced) {
  // Three pieces, cut at every pair of offsets: each cut falls before, on
  // and after the block boundary at 64.
  for (const auto& [message, digest] : {std::pair{kTwoBlocks, kTwoBlocksDigest}, std::pair{kLong, kLongDigest}}) {
    for (std::size_t i = 0; i <= message.size(); ++i) {
      for (std::size_t j = i; j <= message.size(); ++j) {
        common::Sha256 hash;
        hash.Update(std::string_view(message).substr(0, i));
        hash.Update(std::string_view(message).substr(i, j - i));
        hash.Update(std::string_view(message).substr(j));
        ASSERT_EQ(hash.HexDigest(), digest) << "cut at " << i << " and " << j;
      }
    }
  }
  // Pieces of 1 to 150 bytes in turn, and a digest taken halfway, which
  // changes nothing for the bytes after it.
  const std::string a(1000000, 'a');
  common::Sha256 hash;
  bool peeked = false;
  for (std::size_t at = 0, piece = 1; at < a.size(); at += piece, piece = piece % 150 + 1) {
    if (!peeked && at >= a.size() / 2) {
      EXPECT_EQ(hash.HexDigest(), common::Sha256Hex(std::string_view(a).substr(0, at)));
      peeked = true;
    }
    hash.Update(std::string_view(a).substr(at, piece));
  }
  EXPECT_EQ(hash.HexDigest(), kMillionADigest);
}

// The processor's SHA instructions and the portable code, where both can
// run, over every length up to five blocks and a long run of blocks.
TEST(Sha256, GivesTheSameDigestsWithAndWithoutTheProcessorsInstructions) {
  if (!common::Sha256HasInstructions()) GTEST_SKIP() << "this processor has no SHA instructions";
  std::string bytes;
  for (std::size_t i = 0; i < 100000; ++i) bytes += static_cast<char>((i * 2654435761u) >> 13);
  std::vector<std::string> with;
  std::vector<std::string> without;
  for (const bool use : {true, false}) {
    common::UseSha256Instructions(use);
    auto& digests = use ? with : without;
    for (std::size_t length = 0; length <= 5 * 64; ++length) {
      digests.push_back(common::Sha256Hex(std::string_view(bytes).substr(0, length)));
    }
    digests.push_back(common::Sha256Hex(bytes));
    digests.push_back(common::Sha256Hex(std::string(1000000, 'a')));
  }
  common::UseSha256Instructions(true);
  EXPECT_EQ(with, without);
  EXPECT_EQ(with.back(), kMillionADigest);
}

}  // namespace
