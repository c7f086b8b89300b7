// The batch command's standard output and standard error. On a Windows
// console the UTF-8 texts are written as UTF-16 (WriteConsoleW), so that
// every name shows as it is whatever the console's code page; to a pipe or a
// file they go on as UTF-8 bytes, with the C runtime's CR LF line ends.
// Elsewhere the streams are left as they are.
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

namespace batch {

class ConsoleStreams {
 public:
  // Puts std::cout and std::cerr on the console for the object's lifetime.
  ConsoleStreams();
  ~ConsoleStreams();
  ConsoleStreams(const ConsoleStreams&) = delete;
  ConsoleStreams& operator=(const ConsoleStreams&) = delete;

 private:
  // The console's buffers and the ones they replaced (Windows only).
  std::unique_ptr<std::streambuf> out_;
  std::unique_ptr<std::streambuf> err_;
  [[maybe_unused]] std::streambuf* previous_out_ = nullptr;
  [[maybe_unused]] std::streambuf* previous_err_ = nullptr;
};

// Whether standard error is a terminal (a console on Windows).
bool StderrIsTerminal();

// The columns of the terminal on standard error; 80 when it cannot be told.
std::size_t StderrColumns();

// Whether a write to standard output failed, with `error` (errno) set, because
// nothing reads it any more: a pipe whose reader has ended, as `| head -1` does.
bool ReaderGone(int error);

}  // namespace batch
