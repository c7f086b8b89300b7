// Reads a file as the Windows C runtime reads a text stream, one piece of a
// line at a time, the way fgets fills a 100-byte buffer.
//
// - CR LF on disk becomes one LF; any other CR is kept. The same on every
//   platform. NUL and Ctrl-Z are ordinary bytes.
// - One read delivers at most 99 characters and stops after a LF, which is
//   kept. A longer line arrives in pieces over successive reads.
// - The end-of-file indicator becomes true only once a read has tried to go
//   past the last character; a read that finds the end before any character
//   delivers no line.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/files/raw_file.h"
#include "common/sha256.h"

namespace common {

class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 100;
  static constexpr std::size_t kMaxPiece = kBufferSize - 1;

  // Opens the regular file `path` for reading, positioned at its start.
  // Throws FileError.
  explicit LineReader(const std::string& path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads the next piece into `line` (valid until the next call). Returns
  // false, with `line` empty, when the end was met before any character.
  // Throws FileError when the underlying read fails.
  bool ReadLine(std::string_view& line);

  // True once a read has run into the end of the file.
  bool Eof() const { return eof_; }

  // Goes back to the start of the file and clears the end-of-file indicator.
  void Rewind();

  // Closes the file. Throws FileError when closing fails.
  void Close();

  // Which file was opened, its size and modification time then.
  const raw_file::Attributes& Opened() const { return opened_; }

  // From now on every byte read from the file also goes to `hash`; ReadToEnd
  // reads the bytes no line was asked for, so that the hash covers them all.
  // (A Rewind that must read again would add bytes twice.)
  void Hash(Sha256* hash) { hash_ = hash; }
  void ReadToEnd();

  // True when the file is no longer as it was opened: its size or
  // modification time differ now, or the reads met its end at another size
  // (it was cut short or grew while it was read). Ask before Close.
  bool Changed() const;

  // For tests: called after the first read from each file opened, with its
  // path, so that a test can change the file while it is read. Set it while
  // no reader reads; an empty function ends it.
  static void AfterFirstReadForTest(std::function<void(const std::string& path)> hook);

 private:
  bool Refill();

  std::string path_;
  raw_file::Attributes opened_;
  Sha256* hash_ = nullptr;
  std::unique_ptr<char[]> raw_;
  int fd_ = -1;  // opened last, so that nothing can throw after it
  std::size_t raw_pos_ = 0;
  std::size_t raw_end_ = 0;
  long long read_ = 0;  // bytes read from the file since it was opened or rewound
  bool raw_at_end_ = false;
  bool raw_from_start_ = true;  // raw_ holds the file from its first byte
  bool eof_ = false;
  char piece_[kBufferSize] = {};
};

// The columns of a piece: the piece without its trailing LF.
inline std::string_view LineColumns(std::string_view piece) {
  if (!piece.empty() && piece.back() == '\n') piece.remove_suffix(1);
  return piece;
}

}  // namespace common
