// One conversion log file read line by line from its start, each line with
// the SHA-256 of its bytes (without the LF), the way the writer names it in
// the next line's "prev". The file is read in pieces, never whole: a line
// longer than kMaxLine is hashed all the same, but its bytes are not kept.
// Others may go on appending meanwhile; the lines read are those there when
// each piece was read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/sha256.h"

namespace verify {

class LogFile {
 public:
  // No line of the log is this long: its notices and paths are short.
  static constexpr std::size_t kMaxLine = 1 << 20;

  struct Line {
    std::uint64_t number = 0;  // from 1
    std::uint64_t offset = 0;  // of its first byte
    std::uint64_t length = 0;  // without the LF
    bool ended = false;        // an LF ends it (the last line of a file may have none)
    bool kept = false;         // its bytes are in `bytes` (not longer than kMaxLine)
    std::string_view bytes;    // valid until the next call
    common::Sha256::Digest sha256{};
  };

  // Opens `path` (UTF-8) for reading: false, with the system's reason, for
  // a file that is not there, cannot be read, or is no regular file.
  bool Open(const std::string& path, std::string& reason);
  ~LogFile();

  // The next line into `line`: false at the end, or after a read that
  // failed (then with `reason`).
  bool Next(Line& line, std::string& reason);

  // The bytes of the line that starts at `offset`, without its LF (a line
  // Next kept: at most kMaxLine bytes). False when it cannot be read.
  bool LineAt(std::uint64_t offset, std::string& bytes) const;

 private:
  bool Fill(std::string& reason);

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // unread bytes of the buffer: [begin_, end_)
  std::size_t end_ = 0;
  std::uint64_t buffer_offset_ = 0;  // the file offset of buffer_[0]
  bool at_end_ = false;
  std::uint64_t number_ = 0;
  std::string long_line_;  // a line that runs across pieces
};

}  // namespace verify
