/*
 * Remembers the last report behind each data file in a hash table of packed integers that point
 * into a log of report paths. Find and Record share the probe in Locate; Record then logs the new
 * path and overwrites the slot found, so a replaced report stays in the log with no slot pointing
 * at it. Rebuild lays the table out anew when slots or number bits run short, and drops nothing
 * but those stale numbers.
 */
#include "batch/written_files.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace batch {

namespace {

// The index is rebuilt at 4/5 full, to about half full.
constexpr std::uint64_t kFullNumerator = 4;
constexpr std::uint64_t kFullDenominator = 5;
constexpr std::size_t kSmallest = 1024;  // 3 KiB: small batches are never rebuilt
constexpr unsigned kLeastTagBits = 7;

std::uint64_t Hash(std::string_view key) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, then a mix of its bits
  for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  hash ^= hash >> 30;
  hash *= 0xbf58476d1ce4e5b9ull;
  hash ^= hash >> 27;
  hash *= 0x94d049bb133111ebull;
  return hash ^ (hash >> 31);
}

}  // namespace

WrittenFiles::WrittenFiles(KeyOf key_of) : key_of_(std::move(key_of)) { Rebuild(); }

// Scales the low 32 bits of the hash to a slot below capacity_ without a division: at capacity
// 1024, 0x80000000 gives slot 512.
std::size_t WrittenFiles::Home(std::uint64_t hash) const {
  return static_cast<std::size_t>(((hash & 0xffffffffu) * capacity_) >> 32);
}

// Takes bits from the half of the hash that Home does not use, so keys with the same home can
// still differ here. With 8 number bits in 3 bytes the tag has 16 bits.
std::uint64_t WrittenFiles::Tag(std::uint64_t hash) const {
  const unsigned bits = std::min(32u, 8 * width_ - number_bits_);
  return (hash >> 32) & ((std::uint64_t{1} << bits) - 1);
}

std::uint64_t WrittenFiles::Slot(std::size_t slot) const {
  std::uint64_t value = 0;
  const unsigned char* bytes = slots_.data() + slot * width_;
  for (unsigned i = width_; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

void WrittenFiles::SetSlot(std::size_t slot, std::uint64_t value) {
  unsigned char* bytes = slots_.data() + slot * width_;
  for (unsigned i = 0; i < width_; ++i, value >>= 8) bytes[i] = static_cast<unsigned char>(value);
}

WrittenFiles::Place WrittenFiles::Locate(std::string_view key, std::uint64_t hash) const {
  const std::uint64_t tag = Tag(hash);
  const std::uint64_t number_mask = (std::uint64_t{1} << number_bits_) - 1;
  // Ends because Record keeps some slots free. Slots are never freed singly, so the first free one
  // proves the key absent.
  for (std::size_t slot = Home(hash);; slot = slot + 1 == capacity_ ? 0 : slot + 1) {
    const std::uint64_t value = Slot(slot);
    if (value == 0) return {slot, std::nullopt};
    if ((value >> number_bits_) != tag) continue;
    std::string report = reports_.Get((value & number_mask) - 1);
    if (key_of_(report) == key) return {slot, std::move(report)};
  }
}

std::optional<std::string> WrittenFiles::Find(std::string_view key) const { return Locate(key, Hash(key)).report; }

std::optional<std::string> WrittenFiles::Record(std::string_view key, const std::string& report) {
  const std::uint64_t hash = Hash(key);
  Place place = Locate(key, hash);
  const std::uint64_t number = reports_.Add(report);
  // The number is stored one up, so a used slot is never 0, even for report 0 with tag 0.
  SetSlot(place.slot, (Tag(hash) << number_bits_) | (number + 1));
  if (!place.report) ++files_;
  const bool full = files_ * kFullDenominator > capacity_ * kFullNumerator;
  // Checked after the insert so that the next number fits: at 255 reports 8 bits are used up, and
  // Rebuild goes to 9 (255 + 63 + 2 = 320).
  if (full || reports_.Size() + 1 >= (std::uint64_t{1} << number_bits_)) Rebuild();
  return std::move(place.report);
}

void WrittenFiles::Rebuild() {
  // Which reports are the last of their data files: those the index holds.
  std::vector<bool> last(static_cast<std::size_t>(reports_.Size()), false);
  const std::uint64_t number_mask = (std::uint64_t{1} << number_bits_) - 1;
  // Must come before number_bits_ and width_ change, since the old slots are decoded with them.
  for (std::size_t slot = 0; slot < capacity_; ++slot) {
    if (const std::uint64_t value = Slot(slot); value != 0) last[static_cast<std::size_t>((value & number_mask) - 1)] = true;
  }
  // The old index goes before the new one is made.
  std::vector<unsigned char>().swap(slots_);
  const std::uint64_t reports = reports_.Size();
  number_bits_ = std::max(8u, static_cast<unsigned>(std::bit_width(reports + reports / 4 + 2)));
  width_ = std::max(3u, (number_bits_ + kLeastTagBits + 7) / 8);
  // At 1024 slots the 820th file passes 4/5, and 820 * 15 / 8 gives 1537 slots.
  capacity_ = std::max<std::size_t>(kSmallest, static_cast<std::size_t>(files_ * 15 / 8));
  slots_.assign(capacity_ * width_, 0);
  // Every key in it is different, so each goes into the first free slot.
  PathLog::Reader reader(reports_);
  std::string report;
  for (std::uint64_t number = 0; reader.Next(report); ++number) {
    if (!last[static_cast<std::size_t>(number)]) continue;
    const std::uint64_t hash = Hash(key_of_(report));
    std::size_t slot = Home(hash);
    while (Slot(slot) != 0) slot = slot + 1 == capacity_ ? 0 : slot + 1;
    SetSlot(slot, (Tag(hash) << number_bits_) | (number + 1));
  }
}

}  // namespace batch
