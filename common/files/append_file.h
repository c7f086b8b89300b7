// A file that only ever grows, such as a log: every Append goes to the end
// of the file in one write call (O_APPEND on POSIX, end-of-file writes on a
// handle with append access on Windows), so that several processes
// appending to one file never mix their bytes within one Append. Where the
// system's appending alone does not keep writers apart (NFS, network
// shares, wine), a lock that every Append takes does: flock on POSIX, a
// byte-range lock far beyond the end on Windows. A writer that holds it
// longer than about a second is not waited for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/sha256.h"

namespace common {

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens `path` (UTF-8) for appending, closing what was open before. A
  // missing file is made, its folder never; nothing in the file is ever
  // changed. Anything but a regular file (a folder, a pipe, a device) is
  // refused without blocking, and so is a file whose mode grants no write
  // permission, whoever runs the program (root included). False, with the
  // system's reason, on failure.
  // On Windows the file cannot be renamed or removed while it is open.
  bool Open(const std::string& path, std::string& reason);
  bool IsOpen() const { return handle_ != kClosed; }
  void Close();

  // True when the file, as Open found it, ends inside a line: it is not
  // empty and its last byte is not LF (a line cut short by a full disk or
  // a power cut). False also when the file cannot be read.
  bool EndsInsideLine() const { return ends_inside_line_; }

  // Writes `bytes` at the end of the file. False, with the reason, when not
  // every byte went in; `partly` then tells whether some did.
  bool Append(std::string_view bytes, std::string& reason, bool& partly);

  // How the file ends, as a writer finds it under the lock.
  struct End {
    bool known = false;        // the file could be read: the two below hold
    bool inside_line = false;  // its last byte is not LF
    // The SHA-256 of its last whole line: the bytes before its last LF, back
    // to the LF before them; none when the file holds no LF.
    std::optional<Sha256::Digest> last_line;
  };
  // As Append, with the bytes `make` gives for the file's end as it is
  // once the lock is held, so that no other writer's line comes between.
  bool AppendAfter(const std::function<std::string(const End&)>& make, std::string& reason, bool& partly);

  // Makes every byte appended so far durable, and after the first Sync
  // since Open also the file's name in its folder (POSIX).
  bool Sync(std::string& reason);

  // False when `path` no longer names the open file: it was removed or
  // renamed, and what is appended would not be found there.
  bool StillAt(const std::string& path) const;

 private:
  static constexpr std::intptr_t kClosed = -1;

  // The file's end when it holds `size` bytes; under the lock.
  End EndAt(long long size) const;
  // Writes every byte, the lock held; the reason and `partly` as for Append.
  bool Write(std::string_view bytes, std::string& reason, bool& partly);

  std::intptr_t handle_ = kClosed;  // descriptor (POSIX) or HANDLE (Windows)
  bool readable_ = false;           // opened with read access too
  std::string folder_;              // to be flushed at the first Sync (POSIX)
  bool ends_inside_line_ = false;
};

}  // namespace common
