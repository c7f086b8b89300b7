/*
 * Reads a file in binary chunks and hands it out line by line, with CR LF turned into LF. ReadLine
 * takes bytes from the raw buffer, which Refill loads again once it is used up. A line longer than
 * kMaxPiece comes in several pieces, and each call overwrites the piece that the last view points
 * to.
 */
#include "common/line_reader.h"

#include "common/file_error.h"

namespace common {

namespace {
constexpr std::size_t kRawChunk = 64 * 1024;
}

LineReader::LineReader(const std::string& path) : path_(path), raw_(kRawChunk) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) throw FileError("cannot open " + path);
  Rewind();
}

LineReader::~LineReader() {
  if (file_ != nullptr) std::fclose(file_);
}

void LineReader::Rewind() {
  if (std::fseek(file_, 0, SEEK_SET) != 0) throw FileError("cannot seek in " + path_);
  std::clearerr(file_);
  // Drops the bytes still buffered, which belong to the old position.
  raw_pos_ = raw_end_ = 0;
  raw_at_end_ = false;
  eof_ = false;
}

void LineReader::Close() {
  std::FILE* file = file_;
  // Cleared before the close can throw, so the destructor does not close the file again.
  file_ = nullptr;
  if (file != nullptr && std::fclose(file) != 0) throw FileError("cannot close " + path_);
}

// Makes at least one more raw byte available; false at the end of the file.
bool LineReader::Refill() {
  if (raw_pos_ < raw_end_) return true;
  if (raw_at_end_) return false;
  raw_pos_ = 0;
  raw_end_ = std::fread(raw_.data(), 1, raw_.size(), file_);
  if (raw_end_ < raw_.size()) {
    if (std::ferror(file_) != 0) throw FileError("cannot read " + path_);
    raw_at_end_ = true;
  }
  return raw_end_ > 0;
}

bool LineReader::ReadLine(std::string_view& line) {
  std::size_t count = 0;
  while (count < kMaxPiece) {
    if (!Refill()) {
      eof_ = true;
      break;
    }
    char c = raw_[raw_pos_++];
    // Refill may load a new chunk here, so a CR LF split between two chunks is still joined; a
    // lone CR stays as it is.
    if (c == '\r' && Refill() && raw_[raw_pos_] == '\n') {
      ++raw_pos_;
      c = '\n';
    }
    piece_[count++] = c;
    if (c == '\n') break;
  }
  line = std::string_view(piece_, count);
  return count > 0;
}

}  // namespace common
