// The batch command's standard output and standard error. On a Windows
// console the UTF-8 texts are written as UTF-16 (WriteConsoleW), so that
// every name shows as it is whatever the console's code page; to a pipe or a
// file they go on as UTF-8 bytes, with the C runtime's CR LF line ends.
// Elsewhere the streams are left as they are.
#pragma once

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

#if defined(_WIN32)
 private:
  std::unique_ptr<std::streambuf> out_;
  std::unique_ptr<std::streambuf> err_;
  std::streambuf* previous_out_ = nullptr;
  std::streambuf* previous_err_ = nullptr;
#endif
};

}  // namespace batch
