/*
 * Computes SHA-256 digests from bytes that arrive in pieces. Update passes whole 64-byte blocks to
 * Compress and keeps the rest in block_ until more bytes come; Finish pads a copy of the object
 * and reads the digest from the copy's state. Compress chooses between portable code and the
 * processor's SHA instructions at each call. Both take and leave the state as the same eight
 * words, so the choice may change between blocks of one hash.
 */
#include "common/sha256.h"

#include <atomic>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// This tells only that the compiler can build the instruction path; whether the processor can run
// it is found out at run time by ProcessorHasShaInstructions.
#define CORVANE_SHA_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace common {

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first 32 bits of the fractional parts of the square roots of the
// first 8 primes.
constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::size_t kBlock = 64;
constexpr std::size_t kLengthField = 8;

std::uint32_t BigEndianWord(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

// One round, with the eight working words passed in their roles for it: the
// callers rotate the roles instead of moving the words.
inline void Round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d, std::uint32_t e,
                  std::uint32_t f, std::uint32_t g, std::uint32_t& h, std::uint32_t round_and_word) {
  // Only d and h change: d becomes the next round's e, and h its a. The other six words keep their
  // values and merely move one role on.
  const std::uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
  // Takes the bit of f where e has a 1 and the bit of g where it has a 0, without needing the
  // complement of e.
  const std::uint32_t choose = g ^ (e & (f ^ g));
  const std::uint32_t t1 = h + sum1 + choose + round_and_word;
  const std::uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
  // Each bit is the value that at least two of a, b and c have.
  const std::uint32_t majority = (a & b) | (c & (a | b));
  d += t1;
  h = t1 + sum0 + majority;
}

void CompressPortable(std::uint32_t* state, const unsigned char* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += kBlock) {
    // The message schedule, 16 words at a time.
    std::uint32_t w[16];
    // w is a ring: word t of the 64-word schedule lies in slot t & 15, where it replaces word t -
    // 16.
    for (std::size_t t = 0; t < 16; ++t) w[t] = BigEndianWord(data + 4 * t);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    // Unrolled whole, each round's words stay in registers.
#pragma GCC unroll 8
    for (std::size_t t = 0; t < 64; t += 8) {
      // The first 16 words are the block itself. From round 16 on, the eight words for the next
      // eight rounds are made first, in rising order, because word i needs word i - 2.
      if (t >= 16) {
        for (std::size_t i = t; i < t + 8; ++i) {
          const std::uint32_t x = w[(i - 15) & 15];
          const std::uint32_t y = w[(i - 2) & 15];
          const std::uint32_t s0 = std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3);
          const std::uint32_t s1 = std::rotr(y, 17) ^ std::rotr(y, 19) ^ (y >> 10);
          // The slot still holds word i - 16, the fourth term of the sum, hence the +=. For i =
          // 16, slot 0 gains words 14 and 1, both mixed, and word 9 as it is.
          w[i & 15] += s1 + w[(i - 7) & 15] + s0;
        }
      }
      // Each call shifts the arguments by one place. After eight rounds every variable is back in
      // its first role, so the next pass can use the same eight lines.
      Round(a, b, c, d, e, f, g, h, kRound[t] + w[t & 15]);
      Round(h, a, b, c, d, e, f, g, kRound[t + 1] + w[(t + 1) & 15]);
      Round(g, h, a, b, c, d, e, f, kRound[t + 2] + w[(t + 2) & 15]);
      Round(f, g, h, a, b, c, d, e, kRound[t + 3] + w[(t + 3) & 15]);
      Round(e, f, g, h, a, b, c, d, kRound[t + 4] + w[(t + 4) & 15]);
      Round(d, e, f, g, h, a, b, c, kRound[t + 5] + w[(t + 5) & 15]);
      Round(c, d, e, f, g, h, a, b, kRound[t + 6] + w[(t + 6) & 15]);
      Round(b, c, d, e, f, g, h, a, kRound[t + 7] + w[(t + 7) & 15]);
    }
    // The block's result is added to the state it started from, and the next block starts from
    // that sum.
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
  }
}

#if defined(CORVANE_SHA_INSTRUCTIONS)
// The processor's SHA instructions: each SHA256RNDS2 does two rounds on the
// state held as the words A, B, E, F in one register and C, D, G, H in
// another; SHA256MSG1 and SHA256MSG2 make four words of the schedule.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithInstructions(std::uint32_t* state,
                                                                            const unsigned char* data,
                                                                            std::size_t blocks) {
  // Reverses the bytes within each 32-bit word, since the message words are big-endian and x86
  // loads them little-endian.
  const __m128i big_endian = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  // The state is brought into the order the instructions need once, before the loop, and stays so
  // for all blocks; it is put back after the last one.
  abcd = _mm_shuffle_epi32(abcd, 0xB1);                 // B A D C
  efgh = _mm_shuffle_epi32(efgh, 0x1B);                 // H G F E
  __m128i abef = _mm_alignr_epi8(abcd, efgh, 8);        // F E B A, A in the top word
  __m128i cdgh = _mm_blend_epi16(efgh, abcd, 0xF0);     // H G D C
  for (; blocks > 0; --blocks, data += kBlock) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), big_endian);
    }
    // Each group does four rounds with the four words in w[group & 3]; the first four groups use
    // the block's words as loaded.
    for (int group = 0; group < 16; ++group) {
      __m128i& words = w[group & 3];
      if (group >= 4) {
        // Words 4g to 4g+3 from those 16, 15, 7 and 2 before each.
        __m128i next = _mm_sha256msg1_epu32(words, w[(group + 1) & 3]);
        // The shift by 4 bytes across the two previous groups yields words 4g - 7 to 4g - 4. For
        // group 4 these are words 9 to 12, the terms that lie 7 before words 16 to 19.
        next = _mm_add_epi32(next, _mm_alignr_epi8(w[(group + 3) & 3], w[(group + 2) & 3], 4));
        words = _mm_sha256msg2_epu32(next, w[(group + 3) & 3]);
      }
      __m128i round_words = _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * group)));
      // The result is the new A, B, E, F, while the old A, B, E, F are now C, D, G, H. The two
      // variables therefore swap roles here, and the second call below swaps them back.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, round_words);
      // The instruction reads only the two low words, so the upper two are moved down for the next
      // two rounds.
      round_words = _mm_shuffle_epi32(round_words, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, round_words);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);  // A B E F
  cdgh = _mm_shuffle_epi32(cdgh, 0xB1);                // G H C D
  // The halves go back as A B C D and E F G H, the order that the portable code and Finish read.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, cdgh, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(cdgh, feba, 8));
}

bool ProcessorHasShaInstructions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  // The instruction path also uses byte shuffles and aligns (SSSE3) and a blend (SSE4.1), so the
  // SHA bit alone is not enough.
  const bool sse = (ecx & bit_SSSE3) != 0 && (ecx & bit_SSE4_1) != 0;
  if (!sse || __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & bit_SHA) != 0;
}
#else
void CompressWithInstructions(std::uint32_t* state, const unsigned char* data, std::size_t blocks) {
  CompressPortable(state, data, blocks);
}
bool ProcessorHasShaInstructions() { return false; }
#endif

bool HasInstructions() {
  // The processor is asked once, at the first call; the language makes this initialization safe
  // across threads.
  static const bool has = ProcessorHasShaInstructions();
  return has;
}

std::atomic<bool> g_use_instructions{true};

void Compress(std::uint32_t* state, const unsigned char* data, std::size_t blocks) {
  // Relaxed order is enough, because the flag guards no other data and both paths give the same
  // state.
  if (HasInstructions() && g_use_instructions.load(std::memory_order_relaxed)) {
    CompressWithInstructions(state, data, blocks);
  } else {
    CompressPortable(state, data, blocks);
  }
}

}  // namespace

Sha256::Sha256() : state_(kInitial) {}

void Sha256::Update(std::string_view bytes) {
  Update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Fills up a begun block first, then compresses whole blocks straight from the input, then keeps
// the tail. With 10 bytes buffered and 150 given, 54 complete the block, 64 are compressed in
// place and 32 are kept. On return buffered_ is below 64, which Finish relies on.
void Sha256::Update(const unsigned char* data, std::size_t size) {
  if (size == 0) return;  // data may be null then
  length_ += size;
  if (buffered_ > 0) {
    const std::size_t taken = size < kBlock - buffered_ ? size : kBlock - buffered_;
    std::memcpy(block_.data() + buffered_, data, taken);
    buffered_ += taken;
    data += taken;
    size -= taken;
    // The input is used up here. Going on would set buffered_ to 0 and lose the bytes just stored.
    if (buffered_ < kBlock) return;
    Compress(state_.data(), block_.data(), 1);
    buffered_ = 0;
  }
  if (size >= kBlock) Compress(state_.data(), data, size / kBlock);
  data += size / kBlock * kBlock;
  size %= kBlock;
  if (size > 0) std::memcpy(block_.data(), data, size);
  buffered_ = size;
}

Sha256::Digest Sha256::Finish() const {
  // Padding: a 1 bit, zeros up to 8 bytes before a block's end, then the
  // length in bits, big-endian.
  Sha256 last = *this;
  const std::uint64_t bits = length_ * 8;
  unsigned char padding[kBlock + kLengthField] = {0x80};
  // The length field must fit after the 0x80 byte, or the padding runs into a second block. With 3
  // bytes buffered, zeros_end is 56 and the padding 61 bytes, 64 in all; with 60 buffered they are
  // 120 and 68, 128 in all. The longest padding, 72 bytes at 56 buffered, just fills the array.
  const std::size_t zeros_end = buffered_ < kBlock - kLengthField ? kBlock - kLengthField : 2 * kBlock - kLengthField;
  const std::size_t padding_size = zeros_end - buffered_ + kLengthField;
  for (std::size_t i = 0; i < kLengthField; ++i) {
    // The lowest byte of the length goes last, and i counts backwards from there.
    padding[padding_size - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  }
  // This ends exactly on a block boundary, so every byte has been compressed when the state is
  // read below.
  last.Update(padding, padding_size);
  Digest digest;
  for (std::size_t i = 0; i < last.state_.size(); ++i) {
    for (std::size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>(last.state_[i] >> (24 - 8 * j));
  }
  return digest;
}

std::string Sha256::HexDigest() const { return HexOf(Finish()); }

std::string HexOf(const Sha256::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(2 * digest.size(), '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 0xf];
  }
  return hex;
}

bool Sha256HasInstructions() { return HasInstructions(); }

void UseSha256Instructions(bool use) { g_use_instructions.store(use); }

std::string Sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes);
  return hash.HexDigest();
}

}  // namespace common
