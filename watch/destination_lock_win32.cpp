// The lock of a destination on Windows: a named mutex of the Global\ name
// space, which every session and account of the machine sees (a service's
// and a user's watch alike), and the holder's note in a file of the
// machine's program data that vanishes when its holder ends.
#include <windows.h>
#include <sddl.h>

#include "common/files/native_path.h"
#include "common/files/raw_file.h"
#include "common/utf8.h"
#include "watch/destination_lock_system.h"

namespace batch::lock_system {

struct Lock {
  std::string key;
  HANDLE mutex = nullptr;
  HANDLE note = INVALID_HANDLE_VALUE;
};

namespace {

constexpr DWORD kLongestNote = 4096;

std::wstring MutexName(const std::string& key) { return L"Global\\CorvaneConvert-destination-" + common::Widen(key); }

std::string NoteFolder() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH);
  const std::string data = length > 0 && length < MAX_PATH ? common::Narrow(folder) : std::string("C:\\ProgramData");
  return data + "\\CorvaneConvert";
}

std::string NotePath(const std::string& key) { return NoteFolder() + "\\destination-" + key + ".watcher"; }

// Every account may take the mutex and look at it: a watch of one account
// must find the lock of another's.
class OpenToAll {
 public:
  OpenToAll() {
    // MUTEX_ALL_ACCESS for Everyone.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x001F0001;;;WD)", SDDL_REVISION_1, &descriptor_,
                                                             nullptr)) {
      attributes_.lpSecurityDescriptor = descriptor_;
    }
  }
  ~OpenToAll() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
  }
  OpenToAll(const OpenToAll&) = delete;
  OpenToAll& operator=(const OpenToAll&) = delete;
  SECURITY_ATTRIBUTES* Get() { return &attributes_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

}  // namespace

void LockDeleter::operator()(Lock* lock) const {
  // The note goes with its last handle.
  if (lock->note != INVALID_HANDLE_VALUE) CloseHandle(lock->note);
  ReleaseMutex(lock->mutex);
  CloseHandle(lock->mutex);
  delete lock;
}

Attempt TryTake(const std::string& key, HeldLock& lock, std::string& problem) {
  OpenToAll security;
  HANDLE mutex = CreateMutexW(security.Get(), TRUE, MutexName(key).c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) {
    // One that grants this account nothing: held by another.
    if (error == ERROR_ACCESS_DENIED) return Attempt::kBusy;
    problem = common::raw_file::WindowsErrorText(error);
    return Attempt::kFailed;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    // Owned by whoever made it; free once its holder gave it back or ended
    // (abandoned).
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_TIMEOUT || waited == WAIT_FAILED) {
      const DWORD wait_error = GetLastError();
      CloseHandle(mutex);
      if (waited == WAIT_TIMEOUT) return Attempt::kBusy;
      problem = common::raw_file::WindowsErrorText(wait_error);
      return Attempt::kFailed;
    }
  }
  lock.reset(new Lock{key, mutex});
  return Attempt::kTaken;
}

bool Held(const std::string& key) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, MutexName(key).c_str());
  if (mutex == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT;
}

bool WriteNote(Lock& lock, const std::string& note) {
  if (!common::raw_file::MakeFolders(NoteFolder())) return false;
  // Open while the lock is held, and gone once it is not, whatever ends
  // the holder.
  HANDLE file = CreateFileW(common::SystemPath(NotePath(lock.key)).c_str(), GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  if (!WriteFile(file, note.data(), static_cast<DWORD>(note.size()), &written, nullptr) || written != note.size()) {
    CloseHandle(file);
    return false;
  }
  lock.note = file;
  return true;
}

std::string ReadNote(const std::string& key) {
  HANDLE file = CreateFileW(common::SystemPath(NotePath(key)).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string note(kLongestNote, '\0');
  DWORD size = 0;
  if (!ReadFile(file, note.data(), kLongestNote, &size, nullptr)) size = 0;
  CloseHandle(file);
  note.resize(size);
  return note;
}

}  // namespace batch::lock_system
