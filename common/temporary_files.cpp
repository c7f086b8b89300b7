#include "common/temporary_files.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "common/native_path.h"
#include "common/path_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace common::temporary_files {

namespace {

// One slot per file in flight; there are never more than the batch has
// threads. The state tells who may touch the path: a slot is filled while
// kFilling, removable while kReady, and once the remover has claimed it
// (kRemoving) its owner leaves it alone for good, since the program ends.
enum State : int { kFree, kFilling, kReady, kRemoving };
constexpr int kSlots = 256;
constexpr std::size_t kPathRoom = 4096;

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathRoom];
};
Slot g_slots[kSlots];

constexpr const char* kPrefix = ".cc";
constexpr const char* kSuffix = ".tmp";

// The own folders made since they were last removed: each written under the
// mutex before `count` says it is there, so that the remover, a signal
// handler too, reads only whole paths.
constexpr int kFolders = 8;
struct OwnFolders {
  std::mutex mutex;
  std::atomic<int> count{0};
  char parent[kFolders][kPathRoom];
  char path[kFolders][kPathRoom];
};
OwnFolders g_folders;

unsigned long ThisProcess() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

bool ProcessIsGone(unsigned long process) {
  // A number no process can have is no sign of a process gone (and 0 or -1
  // would ask about many at once).
  if (process == 0 || process > static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max())) return false;
#if defined(_WIN32)
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  if (handle != nullptr) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_INVALID_PARAMETER;
#else
  return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
#endif
}

// The number a run of lower-case hex digits gives, or nothing when the run
// is empty or holds anything else.
std::optional<unsigned long> HexNumber(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  unsigned long number = 0;
  for (const char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    number = number * 16 + static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return number;
}

// The process in an own folder's name ".cc<process>", or nothing for any
// other name.
std::optional<unsigned long> FolderProcessOf(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const std::string_view process = name.substr(std::strlen(kPrefix));
  if (process.size() > 16) return std::nullopt;
  return HexNumber(process);
}

// The process in a temporary file's name ".cc<process>-<sequence>.tmp", or
// nothing for any other name.
std::optional<unsigned long> ProcessOf(std::string_view name) {
  const std::size_t prefix = std::strlen(kPrefix);
  const std::size_t suffix = std::strlen(kSuffix);
  if (name.size() <= prefix + suffix || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  const std::string_view middle = name.substr(prefix, name.size() - prefix - suffix);
  const auto dash = middle.find('-');
  if (dash == std::string_view::npos || !HexNumber(middle.substr(dash + 1))) return std::nullopt;
  return HexNumber(middle.substr(0, dash));
}

}  // namespace

std::string NewName(const std::string& folder) {
  static std::atomic<unsigned long> sequence{0};
  char name[64];
  std::snprintf(name, sizeof name, "%s%lx-%lx%s", kPrefix, ThisProcess(), sequence.fetch_add(1), kSuffix);
  return JoinPath(folder, name);
}

void RemoveStale(const std::string& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(ToPath(folder), error), end; !error && it != end; it.increment(error)) {
    const std::string name = FromPath(it->path().filename());
    std::error_code ignored;
    if (const std::optional<unsigned long> process = FolderProcessOf(name)) {
      if (*process == ThisProcess() || !ProcessIsGone(*process)) continue;
      if (!it->is_directory(ignored) || it->is_symlink(ignored)) continue;
      RemoveStale(FromPath(it->path()));
      std::filesystem::remove(it->path(), ignored);  // only when empty
      continue;
    }
    const std::optional<unsigned long> process = ProcessOf(name);
    if (!process || *process == ThisProcess() || !ProcessIsGone(*process)) continue;
    if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

#if defined(_WIN32)

// Windows has no exchange of names to use the folder for.
std::string OwnFolder(const std::string& /*folder*/) { return {}; }

void RemoveOwnFolders() noexcept {}

#else

std::string OwnFolder(const std::string& folder) {
  std::lock_guard lock(g_folders.mutex);
  const int count = g_folders.count.load();
  for (int i = 0; i < count; ++i) {
    if (folder == g_folders.parent[i]) return g_folders.path[i];
  }
  char name[32];
  std::snprintf(name, sizeof name, "%s%lx", kPrefix, ThisProcess());
  const std::string path = JoinPath(folder, name);
  if (count == kFolders || path.size() >= kPathRoom) return {};
  const std::filesystem::path made = ToPath(path);
  std::error_code error;
  std::filesystem::create_directory(made, error);
  if (error || !std::filesystem::is_directory(std::filesystem::symlink_status(made, error))) return {};
  std::memcpy(g_folders.parent[count], folder.c_str(), folder.size() + 1);
  std::memcpy(g_folders.path[count], path.c_str(), path.size() + 1);
  g_folders.count.store(count + 1);
  return path;
}

void RemoveOwnFolders() noexcept {
  const int count = g_folders.count.exchange(0);
  for (int i = 0; i < count; ++i) ::rmdir(g_folders.path[i]);
}

#endif

Registration::Registration(const std::string& path) {
  // A path without room is not registered; it is removed on failure all the
  // same, only not by a signal.
  if (path.size() >= kPathRoom) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].state.store(kReady);
    slot_ = i;
    return;
  }
}

Registration::~Registration() {
  if (slot_ < 0) return;
  int expected = kReady;
  if (g_slots[slot_].state.compare_exchange_strong(expected, kFree)) return;
  // The remover has the slot: the program is ending.
  while (g_slots[slot_].state.load() == kRemoving) std::this_thread::yield();
}

void RemoveAll() noexcept {
  for (Slot& slot : g_slots) {
    int expected = kReady;
    if (!slot.state.compare_exchange_strong(expected, kRemoving)) continue;
#if defined(_WIN32)
    // Runs on the console's control thread, where allocating is allowed.
    try {
      DeleteFileW(SystemPath(slot.path).c_str());
    } catch (...) {
    }
#else
    ::unlink(slot.path);
#endif
  }
  RemoveOwnFolders();
}

namespace {
std::atomic<int> g_interrupted{0};
std::atomic<bool> g_remove_at_once{true};
}  // namespace

int Interrupted() { return g_interrupted.load(); }

#if defined(_WIN32)

namespace {
BOOL WINAPI OnConsoleEvent(DWORD event) {
  g_interrupted.store(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
  const bool can_wait = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (g_remove_at_once.load() || !can_wait) {
    RemoveAll();
    return FALSE;  // then the default: the program ends
  }
  return TRUE;  // the program stops itself
}

void Install() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

}  // namespace

void EndAsInterrupted() { ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT)); }

#else

namespace {

void OnSignal(int signal_number) {
  g_interrupted.store(signal_number);
  if (!g_remove_at_once.load()) return;
  RemoveAll();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void Install() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction previous {};
    // A signal ignored by whoever started the program stays ignored.
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

void EndAsInterrupted() {
  const int signal_number = g_interrupted.load();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  std::_Exit(128 + signal_number);
}

#endif

void RemoveOnInterrupt() {
  g_remove_at_once = true;
  Install();
}

void StopOnInterrupt() {
  g_remove_at_once = false;
  Install();
}

}  // namespace common::temporary_files
