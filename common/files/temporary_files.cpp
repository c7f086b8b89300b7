#include "common/files/temporary_files.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "common/files/file_error.h"
#include "common/files/native_path.h"
#include "common/files/path_text.h"
#include "common/files/process_identity.h"
#include "common/files/raw_file.h"

namespace common::temporary_files {

namespace {

// One slot per file in flight. The state tells who may touch the path: a
// slot is filled while kFilling, removable while kReady, and once the
// remover has claimed it (kRemoving) its owner leaves it alone for good,
// since the program ends.
enum State : int { kFree, kFilling, kReady, kRemoving };
constexpr std::size_t kPathRoom = 4096;

// The states apart from the paths: a look for a free slot touches a few
// pages, not one per slot.
std::atomic<int> g_states[kMaxInFlight];
char g_paths[kMaxInFlight][kPathRoom];

constexpr std::string_view kPrefix = ".cc";
constexpr std::string_view kSuffix = ".tmp";

// The number a run of lower-case hex digits gives, or nothing when the run
// is empty or holds anything else.
std::optional<unsigned long> HexNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  unsigned long number = 0;
  for (const char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    number = number * 16 + static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return number;
}

// The process in the name ".cc<process>" of a folder an earlier version
// made, or nothing for any other name.
std::optional<unsigned long> FolderProcessOf(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  return HexNumber(name.substr(kPrefix.size()));
}

// The process in a temporary file's name ".cc<process>-<sequence>.tmp", or
// nothing for any other name.
std::optional<unsigned long> ProcessOf(std::string_view name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view middle = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const auto dash = middle.find('-');
  if (dash == std::string_view::npos || !HexNumber(middle.substr(dash + 1))) return std::nullopt;
  return HexNumber(middle.substr(0, dash));
}

bool Registered(const std::string& path) {
  for (int i = 0; i < kMaxInFlight; ++i) {
    if (g_states[i].load() == kReady && path == g_paths[i]) return true;
  }
  return false;
}

// Whether a name with `process` in it was left by a program that ended. A
// name with this process's number that it has not registered is from an
// earlier process of the same number (Windows and wine give numbers again
// soon).
bool LeftBehind(const std::optional<unsigned long>& process, const std::string& path) {
  if (!process) return false;
  return *process == ThisProcess() ? !Registered(path) : ProcessIsGone(*process);
}

}  // namespace

std::string NewName(const std::string& folder) {
  static std::atomic<unsigned long> sequence{0};
  char name[64];
  std::snprintf(name, sizeof name, ".cc%lx-%lx.tmp", ThisProcess(), sequence.fetch_add(1));
  return JoinPath(folder, name);
}

void RemoveStale(const std::string& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(ToPath(folder), error), end; !error && it != end; it.increment(error)) {
    const std::string name = FromPath(it->path().filename());
    const std::string path = FromPath(it->path());
    std::error_code ignored;
    if (LeftBehind(FolderProcessOf(name), path)) {
      if (!it->is_directory(ignored) || it->is_symlink(ignored)) continue;
      RemoveStale(path);
      std::filesystem::remove(it->path(), ignored);  // only when empty
      continue;
    }
    if (LeftBehind(ProcessOf(name), path) && it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

Registration::Registration(const std::string& path) {
  // A path without room is not registered; it is removed on failure all the
  // same, only not by a signal.
  if (path.size() >= kPathRoom) return;
  for (int i = 0; i < kMaxInFlight; ++i) {
    int expected = kFree;
    if (!g_states[i].compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
    g_states[i].store(kReady);
    slot_ = i;
    return;
  }
  throw FileError(path, "too many temporary files at once");
}

Registration::~Registration() {
  if (slot_ < 0) return;
  int expected = kReady;
  if (g_states[slot_].compare_exchange_strong(expected, kFree)) return;
  // The remover has the slot: the program is ending.
  while (g_states[slot_].load() == kRemoving) std::this_thread::yield();
}

void RemoveAll() noexcept {
  for (int i = 0; i < kMaxInFlight; ++i) {
    int expected = kReady;
    if (g_states[i].compare_exchange_strong(expected, kRemoving)) raw_file::RemoveInHandler(g_paths[i]);
  }
}

}  // namespace common::temporary_files
