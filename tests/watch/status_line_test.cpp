#include "watch/status_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// What a terminal shows for `bytes`: a carriage return goes back to the
// start of the line, later characters overwrite earlier ones.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (const char c : bytes) {
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else {
      std::string& line = lines.back();
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

TEST(StatusLine, KeepsMessageLinesAboveItselfAndStaysWhole) {
  std::ostringstream terminal;
  {
    batch::StatusLine status(terminal, 40);
    status.Show("looked 10:00:00, nothing converted yet and more than forty columns");
    EXPECT_EQ(Screen(terminal.str()), (std::vector<std::string>{"looked 10:00:00, nothing converted yet"}));
    status.Lines() << "Message: File: a not valid\nFileError: ";
    status.Lines().flush();
    status.Show("looked 10:00:02");
    status.Lines() << "b\n" << std::flush;
  }
  // A part line waits for its end; the status line is drawn after it, and
  // the end leaves it on a line of its own.
  EXPECT_EQ(Screen(terminal.str()),
            (std::vector<std::string>{"Message: File: a not valid", "FileError: b", "looked 10:00:02", ""}));
}

TEST(StatusLine, CutsTextsFromTheLeftAtWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t room;
    std::string fits;
  };
  const Case cases[] = {
      {"seq/A.D/epatemp.txt", 19, "seq/A.D/epatemp.txt"},
      {"seq/A.D/epatemp.txt", 12, "...atemp.txt"},
      // "Köln.D/ü" holds two-byte characters; none is cut in half.
      {"K\xc3\xb6ln.D/\xc3\xbc", 6, ".../\xc3\xbc"},
      {"K\xc3\xb6ln.D/\xc3\xbc", 5, "...\xc3\xbc"},
      {"K\xc3\xb6ln.D/\xc3\xbc", 4, "..."},
      {"\xc3\xbc\xc3\xbc", 4, "\xc3\xbc\xc3\xbc"},
      {"\xc3\xbc\xc3\xbc\xc3\xbc", 4, "..."},
      // A control character as the status line shows it goes whole too.
      {"ab\\x1B[2J", 9, "ab\\x1B[2J"},
      {"ab\\x1B[2J", 8, "...[2J"},
      {"ab\\x1B[2J", 7, "...[2J"},
      {"ab\\x1B[2J", 10, "ab\\x1B[2J"},
      {"\\x07\\x1B", 7, "...\\x1B"},
      {"\\x07\\x1B", 6, "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(batch::EndThatFits(c.text, c.room), c.fits) << c.text << " in " << c.room;
}

}  // namespace
