// One line at the foot of a terminal that is redrawn in place, and a stream
// for the message lines that puts each of them above it.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

namespace batch {

class StatusLine {
 public:
  // `terminal` is standard error on a terminal of `width` columns.
  StatusLine(std::ostream& terminal, std::size_t width);
  ~StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Where message lines go: each complete line is written above the status line.
  std::ostream& Lines() { return lines_; }

  // The columns the status line's text may take: one less than the
  // terminal's.
  std::size_t Width() const { return width_; }

  // Replaces the status line by `text`, cut to the width.
  void Show(const std::string& text);

  // Leaves the status line as it is and moves on to a new line.
  void End();

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(StatusLine& owner) : owner_(owner) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

   private:
    StatusLine& owner_;
  };

  void Erase();
  void Draw();

  std::ostream& terminal_;
  const std::size_t width_;
  std::string text_;
  std::size_t drawn_ = 0;  // columns the status line takes on the screen now
  std::string pending_;    // message text not yet ended by a line feed
  Buffer buffer_{*this};
  std::ostream lines_{&buffer_};
};

// `text` if it has at most `room` bytes, else "..." and as much of its end
// as fits, never part of a UTF-8 sequence or of an escaped byte (\xHH).
std::string EndThatFits(const std::string& text, std::size_t room);

}  // namespace batch
