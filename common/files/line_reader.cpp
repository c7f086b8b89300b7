#include "common/files/line_reader.h"

#include <cstring>

#include "common/files/file_error.h"
#include "common/files/raw_file.h"

namespace common {

namespace {
constexpr std::size_t kRawChunk = 64 * 1024;

std::function<void(const std::string&)>& AfterFirstRead() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
}  // namespace

void LineReader::AfterFirstReadForTest(std::function<void(const std::string& path)> hook) {
  AfterFirstRead() = std::move(hook);
}

LineReader::LineReader(const std::string& path)
    : path_(path), raw_(std::make_unique_for_overwrite<char[]>(kRawChunk)) {
  fd_ = raw_file::OpenForReading(path_, &opened_);
  if (fd_ == raw_file::kInvalid) throw FileError(path_, raw_file::LastErrorText(), raw_file::LastErrorIsInUse());
}

LineReader::~LineReader() {
  if (fd_ != raw_file::kInvalid) raw_file::Close(fd_);
}

void LineReader::Rewind() {
  eof_ = false;
  raw_pos_ = 0;
  // A file that fitted the first chunk is read again from memory.
  if (raw_from_start_ && raw_at_end_) return;
  if (!raw_file::SeekToStart(fd_)) throw FileError(path_, raw_file::LastErrorText());
  read_ = 0;
  raw_end_ = 0;
  raw_at_end_ = false;
  raw_from_start_ = true;
}

void LineReader::Close() {
  const int fd = fd_;
  fd_ = raw_file::kInvalid;
  if (fd != raw_file::kInvalid && !raw_file::Close(fd)) throw FileError(path_, raw_file::LastErrorText());
}

// Makes at least one more raw byte available; false at the end of the file.
bool LineReader::Refill() {
  if (raw_pos_ < raw_end_) return true;
  if (raw_at_end_) return false;
  // The chunk is appended to while it has room, so that a small file ends up
  // whole in memory; otherwise it starts over.
  if (raw_end_ == kRawChunk) {
    raw_pos_ = raw_end_ = 0;
    raw_from_start_ = false;
  }
  const long long n = raw_file::Read(fd_, raw_.get() + raw_end_, kRawChunk - raw_end_);
  if (n < 0) throw FileError(path_, raw_file::LastErrorText());
  if (read_ == 0 && AfterFirstRead()) AfterFirstRead()(path_);
  if (n == 0) {
    raw_at_end_ = true;
    return false;
  }
  if (hash_ != nullptr) hash_->Update(std::string_view(raw_.get() + raw_end_, static_cast<std::size_t>(n)));
  raw_end_ += static_cast<std::size_t>(n);
  read_ += n;
  return true;
}

bool LineReader::Changed() const {
  const raw_file::Attributes now = raw_file::AttributesOfOpen(fd_);
  if (!now.exists || now.size != opened_.size || now.modified != opened_.modified) return true;
  return raw_at_end_ ? read_ != opened_.size : read_ > opened_.size;
}

void LineReader::ReadToEnd() {
  while (Refill()) raw_pos_ = raw_end_;
}

bool LineReader::ReadLine(std::string_view& line) {
  std::size_t count = 0;
  while (count < kMaxPiece) {
    if (!Refill()) {
      eof_ = true;
      break;
    }
    // Copy up to the next LF, within the piece's room. A CR is kept as it is
    // unless a LF comes right after it: the two give one LF.
    const char* from = raw_.get() + raw_pos_;
    std::size_t n = raw_end_ - raw_pos_;
    if (n > kMaxPiece - count) n = kMaxPiece - count;
    const void* lf = std::memchr(from, '\n', n);
    const std::size_t run = lf == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(lf) - from);
    std::memcpy(piece_ + count, from, run);
    count += run;
    raw_pos_ += run;
    if (lf != nullptr) {
      ++raw_pos_;
      if (count > 0 && piece_[count - 1] == '\r') {
        piece_[count - 1] = '\n';
      } else {
        piece_[count++] = '\n';
      }
      break;
    }
    // A full piece ending in a CR takes the LF after it too.
    if (count == kMaxPiece && piece_[count - 1] == '\r' && Refill() && raw_[raw_pos_] == '\n') {
      ++raw_pos_;
      piece_[count - 1] = '\n';
    }
  }
  line = std::string_view(piece_, count);
  return count > 0;
}

}  // namespace common
