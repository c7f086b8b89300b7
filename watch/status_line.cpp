/*
 * Keeps a status text at the foot of a terminal while message lines pass above it. Bytes written
 * to Lines() gather in pending_ and wait there for a flush, when sync() erases the status, writes
 * the complete lines and draws the status again. End() writes what is left, even without a line
 * feed.
 */
#include "watch/status_line.h"


namespace batch {

// Text that filled the last column could wrap the cursor, and '\r' would then return to the wrong
// row.
StatusLine::StatusLine(std::ostream& terminal, std::size_t width) : terminal_(terminal), width_(width > 1 ? width - 1 : 1) {}

StatusLine::~StatusLine() { End(); }

namespace {

bool ContinuesSequence(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

void StatusLine::Show(const std::string& text) {
  // Where the first byte cut off continues a UTF-8 sequence, the cut moves back to that sequence's
  // start: with 5 columns, "abcd" and a two-byte letter give "abcd".
  std::size_t length = text.size() < width_ ? text.size() : width_;
  while (length > 0 && length < text.size() && ContinuesSequence(text[length])) --length;
  std::string shown = text.substr(0, length);
  // Looks may come many times a second: the same text is not drawn again.
  if (drawn_ > 0 && shown == text_) return;
  text_ = std::move(shown);
  Draw();
}

void StatusLine::End() {
  lines_.flush();
  if (!pending_.empty()) {
    Erase();
    terminal_ << pending_ << '\n';
    pending_.clear();
  }
  if (drawn_ > 0) terminal_ << '\n';
  drawn_ = 0;
  text_.clear();
  terminal_.flush();
}

void StatusLine::Erase() {
  if (drawn_ == 0) return;
  terminal_ << '\r' << std::string(drawn_, ' ') << '\r';
  drawn_ = 0;
}

void StatusLine::Draw() {
  const std::size_t before = drawn_;
  terminal_ << '\r' << text_;
  // Blanks cover the rest of a longer text, 3 of them from 10 columns to 7; the second writing
  // puts the cursor back at the text's end.
  if (before > text_.size()) terminal_ << std::string(before - text_.size(), ' ') << '\r' << text_;
  drawn_ = text_.size();
  terminal_.flush();
}

StatusLine::Buffer::int_type StatusLine::Buffer::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) owner_.pending_ += traits_type::to_char_type(c);
  return traits_type::not_eof(c);
}

std::streamsize StatusLine::Buffer::xsputn(const char* data, std::streamsize size) {
  owner_.pending_.append(data, static_cast<std::size_t>(size));
  return size;
}

int StatusLine::Buffer::sync() {
  std::string& pending = owner_.pending_;
  const auto last_line_end = pending.rfind('\n');
  if (last_line_end != std::string::npos) {
    owner_.Erase();
    owner_.terminal_.write(pending.data(), static_cast<std::streamsize>(last_line_end + 1));
    pending.erase(0, last_line_end + 1);
    if (!owner_.text_.empty()) owner_.Draw();
  }
  owner_.terminal_.flush();
  return 0;
}

std::string EndThatFits(const std::string& text, std::size_t room) {
  if (text.size() <= room) return text;
  // Three bytes go to the dots: 14 bytes in a room of 10 start at 7.
  std::size_t start = text.size() - (room > 3 ? room - 3 : 0);
  while (start < text.size() && ContinuesSequence(text[start])) ++start;
  // An escaped byte, \xHH, goes whole.
  for (std::size_t at = start > 3 ? start - 3 : 0; at < start; ++at) {
    // An escape that begins up to three bytes before the cut would be split, so the cut moves past
    // it.
    if (text.compare(at, 2, "\\x") == 0 && at + 4 <= text.size() && IsHexDigit(text[at + 2]) &&
        IsHexDigit(text[at + 3])) {
      start = at + 4;
      break;
    }
  }
  return "..." + text.substr(start);
}

}  // namespace batch
