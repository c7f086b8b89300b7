/*
 * Answers terminal questions with isatty and ioctl; the streams stay untouched.
 */
#include "batch/console.h"

#include <cerrno>

#include <sys/ioctl.h>
#include <unistd.h>

namespace batch {

ConsoleStreams::ConsoleStreams() = default;
ConsoleStreams::~ConsoleStreams() = default;

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

std::size_t StderrColumns() {
  winsize size{};
  // A terminal can report zero columns; that counts as unknown too.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool ReaderGone(int error) { return error == EPIPE; }

}  // namespace batch
