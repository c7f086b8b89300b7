/*
 * Reads a log forward through a single 1 MiB buffer and hands out its lines with their hashes.
 * Open has to succeed first, as it makes the buffer the reading needs. Next takes bytes from the
 * buffer and calls Fill when they are used up: a line that lies wholly in the buffer is given as a
 * view into it, one that reaches the buffer's end is gathered in long_line_. LineAt reads into a
 * buffer of its own and leaves Next's position and line count alone.
 */
#include "verify/log_file.h"

#include <cstring>

#include "common/files/raw_file.h"

namespace verify {

namespace {

constexpr std::size_t kBuffer = 1 << 20;

}  // namespace

bool LogFile::Open(const std::string& path, std::string& reason) {
  fd_ = common::raw_file::OpenForReadingShared(path);
  if (fd_ == common::raw_file::kInvalid) {
    reason = common::raw_file::LastErrorText();
    return false;
  }
  buffer_ = std::make_unique<char[]>(kBuffer);
  return true;
}

LogFile::~LogFile() {
  if (fd_ != common::raw_file::kInvalid) common::raw_file::Close(fd_);
}

// Called once the buffer is used up, so its end_ bytes move buffer_offset_ on: after one full
// buffer it is 1048576. A failed read sets at_end_ too, so a later Next stops without reading
// again.
bool LogFile::Fill(std::string& reason) {
  buffer_offset_ += end_;
  begin_ = end_ = 0;
  const long long got = common::raw_file::Read(fd_, buffer_.get(), kBuffer);
  if (got < 0) {
    reason = common::raw_file::LastErrorText();
    at_end_ = true;
    return false;
  }
  if (got == 0) at_end_ = true;
  end_ = static_cast<std::size_t>(got);
  return true;
}

bool LogFile::Next(Line& line, std::string& reason) {
  line = Line{};
  line.offset = buffer_offset_ + begin_;
  long_line_.clear();
  common::Sha256 hash;
  bool keeping = true;
  bool pieced = false;  // the line runs across a refill of the buffer
  bool failed = false;
  while (true) {
    if (begin_ == end_) {
      if (at_end_) break;
      if (!Fill(reason)) {
        failed = true;
        break;
      }
      if (begin_ == end_) break;
      if (line.length > 0) pieced = true;
    }
    const char* start = buffer_.get() + begin_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - start) : end_ - begin_;
    hash.Update(reinterpret_cast<const unsigned char*>(start), n);
    // A line of exactly 1048576 bytes is still kept; one byte more drops what was gathered, while
    // hashing and counting go on.
    if (keeping && line.length + n > kMaxLine) {
      keeping = false;
      long_line_.clear();
      long_line_.shrink_to_fit();
    }
    if (keeping) {
      if (lf != nullptr && !pieced && line.length == 0) {
        line.bytes = std::string_view(start, n);
      } else {
        long_line_.append(start, n);
        pieced = true;
      }
    }
    line.length += n;
    begin_ += n;
    if (lf != nullptr) {
      ++begin_;
      line.ended = true;
      break;
    }
  }
  if (failed) return false;
  // An empty line has `ended` set, so it is still given as a line of length 0.
  if (line.length == 0 && !line.ended) return false;  // the end
  line.number = ++number_;
  line.kept = keeping;
  if (keeping && pieced) line.bytes = long_line_;
  if (!keeping) line.bytes = {};
  line.sha256 = hash.Finish();
  return true;
}

bool LogFile::LineAt(std::uint64_t offset, std::string& bytes) const {
  bytes.clear();
  char piece[4096];
  // With <=, a line of exactly kMaxLine bytes gets one more read, the one that finds its LF.
  while (bytes.size() <= kMaxLine) {
    const long long got = common::raw_file::ReadAt(fd_, piece, sizeof piece, static_cast<long long>(offset));
    if (got < 0) return false;
    if (got == 0) return true;  // the last line, without LF
    const auto n = static_cast<std::size_t>(got);
    if (const void* lf = std::memchr(piece, '\n', n)) {
      bytes.append(piece, static_cast<std::size_t>(static_cast<const char*>(lf) - piece));
      return true;
    }
    bytes.append(piece, n);
    offset += n;
  }
  return false;
}

}  // namespace verify
