/*
 * Keeps, for each data file path, the digest, place and line given last. Put splits the path into
 * folder and name, turns the folder into a number and looks the pair up in slots_, an
 * open-addressed hash table. A slot holds an entry's index plus one, and 0 marks it empty. The
 * entries and the bytes of the names lie in separate chunks, and an entry refers to its name by a
 * 32-bit key.
 */
#include "verify/data_file_table.h"

#include <cstring>

#include "common/files/path_text.h"

namespace verify {

namespace {

constexpr std::size_t kMaxName = 0xFFFF;  // the store's length field
// Each stored name follows its folder number and its length, 4 + 2 = 6 bytes.
constexpr std::size_t kKeyHead = sizeof(std::uint32_t) + sizeof(std::uint16_t);

// A path as data files are compared: on Windows without regard to the case
// of A to Z, as the system and the converter compare them.
std::string Compared(std::string_view text) {
#if defined(_WIN32)
  return common::AsciiLower(text);
#else
  return std::string(text);
#endif
}

// The folder (with its separator) and the name of a path. A name longer
// than the store takes leaves the rest to the folder.
std::pair<std::string_view, std::string_view> Split(std::string_view path) {
  std::size_t at = path.find_last_of(common::kSystemSeparators);
  at = at == std::string_view::npos ? 0 : at + 1;
  // A name of 65,540 bytes keeps its last 65,535, and the first 5 go to the folder. The two parts
  // joined still give the whole path.
  if (path.size() - at > kMaxName) at = path.size() - kMaxName;
  return {path.substr(0, at), path.substr(at)};
}

}  // namespace

DataFileTable::DataFileTable() : slots_(1024, 0) {}
DataFileTable::~DataFileTable() = default;

DataFileTable::Entry& DataFileTable::Slot(std::size_t index) {
  return entries_[index / kEntriesPerChunk][index % kEntriesPerChunk];
}

const DataFileTable::Entry& DataFileTable::At(std::size_t index) const {
  return entries_[index / kEntriesPerChunk][index % kEntriesPerChunk];
}

std::uint64_t DataFileTable::Hash(std::uint32_t folder, std::string_view name) {
  // FNV-1a over the folder's number and the name.
  std::uint64_t hash = 0xcbf29ce484222325u;
  const auto mix = [&](unsigned char byte) { hash = (hash ^ byte) * 0x100000001b3u; };
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>(folder >> shift));
  for (const char c : name) mix(static_cast<unsigned char>(c));
  // The slot is taken from the low bits, so higher bits are folded into them.
  return hash ^ (hash >> 29);
}

DataFileTable::Key DataFileTable::KeyAt(std::uint32_t key) const {
  // The upper 16 bits of the key are the chunk, the lower 16 the offset in it: 0x00020010 is
  // offset 16 of chunk 2. The numbers are copied out with memcpy because they may lie unaligned.
  const char* at = store_[key >> 16].get() + (key & 0xFFFF);
  std::uint32_t folder = 0;
  std::uint16_t length = 0;
  std::memcpy(&folder, at, sizeof folder);
  std::memcpy(&length, at + sizeof folder, sizeof length);
  return {folder, std::string_view(at + kKeyHead, length)};
}

std::uint32_t DataFileTable::Store(std::uint32_t folder, std::string_view name) {
  const std::size_t size = kKeyHead + name.size();
  // A record that does not fit goes whole into a new chunk, since KeyAt reads it as one run of
  // bytes.
  if (store_used_ + size > kStoreChunk) {
    store_.push_back(std::make_unique<char[]>(kStoreChunk));
    store_used_ = 0;
  }
  char* at = store_.back().get() + store_used_;
  const auto length = static_cast<std::uint16_t>(name.size());
  std::memcpy(at, &folder, sizeof folder);
  std::memcpy(at + sizeof folder, &length, sizeof length);
  std::memcpy(at + kKeyHead, name.data(), name.size());
  const auto key = static_cast<std::uint32_t>((store_.size() - 1) << 16 | store_used_);
  store_used_ += size;
  return key;
}

std::uint32_t DataFileTable::FolderId(std::string_view folder) {
  // Looked up by the compared form, while folders_ keeps the first spelling. On Windows two
  // spellings that differ only in case share one number.
  const auto [it, added] = folder_ids_.try_emplace(Compared(folder), static_cast<std::uint32_t>(folders_.size()));
  if (added) folders_.emplace_back(folder);
  return it->second;
}

std::optional<std::size_t> DataFileTable::Lookup(std::uint32_t folder, std::string_view name,
                                                  std::uint64_t hash) const {
  // The mask works because the slot count is a power of two: 1024 at first, then doubled. The
  // probe ends because Put keeps some slots empty.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    const std::size_t index = slots_[i] - 1;
    const Key key = KeyAt(At(index).key);
    if (key.folder == folder && key.name == name) return index;
  }
  return std::nullopt;
}

void DataFileTable::Grow() {
  std::vector<std::uint32_t> slots(slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  // Entries keep their indexes; only their slots are worked out anew. They are all different, so
  // no names need comparing.
  for (std::size_t index = 0; index < size_; ++index) {
    const Key key = KeyAt(At(index).key);
    std::size_t i = Hash(key.folder, key.name) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = static_cast<std::uint32_t>(index + 1);
  }
  slots_.swap(slots);
}

void DataFileTable::Put(std::string_view path, const common::Sha256::Digest& sha256, std::uint64_t where,
                        std::uint64_t line) {
  const auto [folder_part, name_part] = Split(path);
  const std::uint32_t folder = FolderId(folder_part);
  const std::string name = Compared(name_part);
  const std::uint64_t hash = Hash(folder, name);
  std::size_t index = 0;
  if (const std::optional<std::size_t> found = Lookup(folder, name, hash)) {
    index = *found;
  } else {
    // At most 70% of the slots are used: with 1024, the 717th path (7170 > 7168) doubles them.
    // This has to happen before the free slot is sought, as the mask changes.
    if ((size_ + 1) * 10 > slots_.size() * 7) Grow();
    index = size_++;
    if (index % kEntriesPerChunk == 0) entries_.push_back(std::make_unique<Entry[]>(kEntriesPerChunk));
    Slot(index).key = Store(folder, name);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<std::uint32_t>(index + 1);
  }
  Entry& entry = Slot(index);
  // A path put again keeps its entry and takes the newer values.
  entry.sha256 = sha256;
  entry.where = where;
  // Line numbers beyond 32 bits are held at 4,294,967,295 instead of wrapping round.
  entry.line = line > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(line);
}

std::string DataFileTable::PathOf(const Entry& entry) const {
  const Key key = KeyAt(entry.key);
  // The folder comes back as first spelled, the name in its compared form, so in lower case on
  // Windows.
  return folders_[key.folder] + std::string(key.name);
}

std::optional<std::size_t> DataFileTable::Find(std::uint32_t folder, std::string_view name) const {
  // The name is brought to the form Put stores before hashing, or the hash would not match.
  const std::string compared = Compared(name);
  return Lookup(folder, compared, Hash(folder, compared));
}

}  // namespace verify
