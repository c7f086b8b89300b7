#include "batch/console.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <iostream>
#include <string>

#include "common/files/native_path.h"

namespace batch {

namespace {

// The length of the longest prefix of `bytes` that ends on a whole UTF-8
// sequence; the rest waits for the bytes that complete it.
std::size_t WholeSequences(const std::string& bytes) {
  std::size_t end = bytes.size();
  // A sequence has at most 4 bytes, so an unfinished one has its lead byte among the last 3. For
  // "a" E2 82 the lead is found at back 2 and needs 3 bytes, so end is 1 and two bytes wait.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (length > back) end = bytes.size() - back;
    break;
  }
  return end;
}

class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  ~ConsoleBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    const std::size_t whole = WholeSequences(pending_);
    const std::wstring wide = common::Widen(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    const wchar_t* rest = wide.data();
    auto left = static_cast<DWORD>(wide.size());
    while (left > 0) {
      DWORD written = 0;
      // One call may take just part of the text; nothing written counts as a failure, or the loop
      // might not end.
      if (!WriteConsoleW(console_, rest, left, &written, nullptr) || written == 0) return -1;
      rest += written;
      left -= written;
    }
    return 0;
  }

 private:
  HANDLE console_;
  std::string pending_;
};

// A buffer for the stream if its handle is a console; none otherwise.
std::unique_ptr<std::streambuf> ForConsole(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  // GetConsoleMode fails for a pipe or a file, which tells them from a console.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return std::make_unique<ConsoleBuffer>(handle);
}

}  // namespace

ConsoleStreams::ConsoleStreams() : out_(ForConsole(STD_OUTPUT_HANDLE)), err_(ForConsole(STD_ERROR_HANDLE)) {
  if (out_) previous_out_ = std::cout.rdbuf(out_.get());
  if (err_) previous_err_ = std::cerr.rdbuf(err_.get());
}

ConsoleStreams::~ConsoleStreams() {
  // Flushed while the console buffers are still in place, as the waiting text is in them.
  std::cout.flush();
  std::cerr.flush();
  if (out_) std::cout.rdbuf(previous_out_);
  if (err_) std::cerr.rdbuf(previous_err_);
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::size_t StderrColumns() { return 80; }

bool ReaderGone(int /*error*/) {
  // The C runtime gives a pipe closing as EINVAL; the system's own error
  // tells it (Windows says ERROR_NO_DATA, wine ERROR_PIPE_NOT_CONNECTED).
  return _doserrno == ERROR_NO_DATA || _doserrno == ERROR_PIPE_NOT_CONNECTED || _doserrno == ERROR_BROKEN_PIPE;
}

}  // namespace batch
