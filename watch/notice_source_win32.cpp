// Change notices with ReadDirectoryChangesW: one read under way per root,
// over its whole tree, checked without waiting through its event.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "watch/notice_source.h"
#include "common/files/native_path.h"
#include "common/files/path_text.h"
#include "common/files/raw_file.h"

namespace batch {

namespace {

// Larger buffers fail on network paths.
constexpr DWORD kBufferBytes = 64 * 1024;
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                           FILE_NOTIFY_CHANGE_SECURITY;

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

HANDLE OpenFolder(const std::string& folder) {
  return CreateFileW(common::SystemPath(folder).c_str(), FILE_LIST_DIRECTORY,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
}

// Wine's server follows a tree's folders one by one, and keeps the entry of
// a folder two or more levels down after the watch that brought it in ends
// while any other watch lives on (a restarted service, a second program).
// A new watch of the tree then never hears of changes inside that folder.
// A read of the folder's own changes, cancelled, drops the stale entry;
// opening the folder once more brings it into the watch of its parent.
void RejoinTree(const std::string& folder) {
  const HANDLE handle = OpenFolder(folder);
  if (handle == INVALID_HANDLE_VALUE) return;
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD buffer[64];
  if (overlapped.hEvent != nullptr &&
      ReadDirectoryChangesW(handle, buffer, sizeof buffer, FALSE, kChanges, nullptr, &overlapped, nullptr)) {
    CancelIoEx(handle, &overlapped);
    DWORD bytes = 0;
    GetOverlappedResult(handle, &overlapped, &bytes, TRUE);
  }
  if (overlapped.hEvent != nullptr) CloseHandle(overlapped.hEvent);
  CloseHandle(handle);
  const HANDLE again = OpenFolder(folder);
  if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
}

class DirectoryChangesSource : public NoticeSource {
 public:
  ~DirectoryChangesSource() override {
    for (std::size_t root = 0; root < roots_.size(); ++root) EndRoot(root);
  }

  bool OnLocalDisk(const std::string& folder) override {
    const std::wstring wide = common::Widen(folder);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return false;
    std::wstring full(length, L'\0');
    if (GetFullPathNameW(wide.c_str(), length, full.data(), nullptr) == 0) return false;
    std::wstring volume(full.size() + 2, L'\0');
    if (!GetVolumePathNameW(full.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) return false;
    return GetDriveTypeW(volume.c_str()) == DRIVE_FIXED;
  }

  std::string WatchRoot(std::size_t root, const std::string& folder) override {
    if (root >= roots_.size()) roots_.resize(root + 1);
    EndRoot(root);
    auto state = std::make_unique<Root>();
    state->folder = folder;
    state->separator = common::SeparatorFor(folder);
    state->handle = OpenFolder(folder);
    if (state->handle == INVALID_HANDLE_VALUE) return common::raw_file::WindowsErrorText(GetLastError());
    state->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->overlapped.hEvent == nullptr) {
      const DWORD error = GetLastError();
      CloseHandle(state->handle);
      return common::raw_file::WindowsErrorText(error);
    }
    state->buffer.resize(kBufferBytes / sizeof(DWORD));
    roots_[root] = std::move(state);
    if (!Read(*roots_[root])) {
      const std::string problem = common::raw_file::WindowsErrorText(GetLastError());
      EndRoot(root);
      return problem;
    }
    return {};
  }

  // The whole tree is watched from its root; under wine the first look
  // after the watch began brings each folder into it.
  std::string WatchFolder(std::size_t root, const std::string& folder) override {
    if (under_wine_ && root < roots_.size() && roots_[root] && roots_[root]->joining) RejoinTree(folder);
    return {};
  }

  void EndRoot(std::size_t root) override {
    if (root >= roots_.size() || !roots_[root]) return;
    Root& state = *roots_[root];
    if (state.reading) {
      // The buffer must outlive the read: wait for its cancel to finish.
      CancelIoEx(state.handle, &state.overlapped);
      DWORD bytes = 0;
      GetOverlappedResult(state.handle, &state.overlapped, &bytes, TRUE);
    }
    CloseHandle(state.handle);
    CloseHandle(state.overlapped.hEvent);
    roots_[root].reset();
  }

  bool Pending() override {
    for (const auto& root : roots_) {
      if (root && (!root->reading || WaitForSingleObject(root->overlapped.hEvent, 0) == WAIT_OBJECT_0)) return true;
    }
    return false;
  }

  void Take(std::vector<Notice>& notices) override {
    for (std::size_t root = 0; root < roots_.size(); ++root) {
      if (!roots_[root]) continue;
      Root& state = *roots_[root];
      state.joining = false;
      std::string lost;
      if (!state.reading) {
        lost = state.lost;
      } else if (WaitForSingleObject(state.overlapped.hEvent, 0) == WAIT_OBJECT_0) {
        DWORD bytes = 0;
        state.reading = false;
        if (!GetOverlappedResult(state.handle, &state.overlapped, &bytes, FALSE)) {
          const DWORD error = GetLastError();
          lost = error == ERROR_NOTIFY_ENUM_DIR ? std::string("notices were lost: too many changes at once")
                                                : common::raw_file::WindowsErrorText(error);
        } else if (bytes == 0) {
          lost = "notices were lost: too many changes at once";
        } else {
          Parse(root, state, bytes, notices);
          if (!Read(state)) lost = common::raw_file::WindowsErrorText(GetLastError());
        }
      }
      if (lost.empty()) continue;
      Notice notice;
      notice.root = root;
      notice.lost = true;
      notice.reason = lost;
      notices.push_back(std::move(notice));
      EndRoot(root);
    }
  }

 private:
  struct Root {
    std::string folder;
    char separator = '\\';
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    std::vector<DWORD> buffer;  // FILE_NOTIFY_INFORMATION is DWORD aligned
    bool reading = false;
    bool joining = true;  // the look that follows the start of the watch is under way
    std::string lost;
  };

  static bool Read(Root& state) {
    ResetEvent(state.overlapped.hEvent);
    state.reading = ReadDirectoryChangesW(state.handle, state.buffer.data(), kBufferBytes, TRUE, kChanges, nullptr,
                                          &state.overlapped, nullptr) != 0;
    if (!state.reading) state.lost = common::raw_file::WindowsErrorText(GetLastError());
    return state.reading;
  }

  static void Parse(std::size_t root, const Root& state, DWORD size, std::vector<Notice>& notices) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(state.buffer.data());
    DWORD offset = 0;
    for (;;) {
      if (offset + sizeof(FILE_NOTIFY_INFORMATION) > size) break;
      FILE_NOTIFY_INFORMATION info;
      std::memcpy(&info, bytes + offset, sizeof info);
      const std::size_t name_at = offset + offsetof(FILE_NOTIFY_INFORMATION, FileName);
      if (name_at + info.FileNameLength > size) break;
      std::wstring wide(info.FileNameLength / sizeof(wchar_t), L'\0');
      std::memcpy(wide.data(), bytes + name_at, info.FileNameLength);
      std::string name = common::Narrow(wide);
      // Named below the root with '\'; the walk joins with the root's own separator.
      std::replace(name.begin(), name.end(), '\\', state.separator);
      Notice notice;
      notice.root = root;
      notice.path = common::JoinPath(state.folder, name);
      if (notices.empty() || notices.back().root != root || notices.back().path != notice.path) {
        notices.push_back(std::move(notice));
      }
      if (info.NextEntryOffset == 0) break;
      offset += info.NextEntryOffset;
    }
  }

  const bool under_wine_ = UnderWine();
  std::vector<std::unique_ptr<Root>> roots_;
};

}  // namespace

std::unique_ptr<NoticeSource> MakeSystemNoticeSource() { return std::make_unique<DirectoryChangesSource>(); }

}  // namespace batch
