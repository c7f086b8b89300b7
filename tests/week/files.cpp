/*
 * Holds the file operations that need no system calls of their own: path and text conversion,
 * changes to folders and filling a disk. The changes made through std::filesystem run inside
 * Retried, which repeats them on Windows and calls them once elsewhere. WriteWhole and Fill go
 * through Writer instead, whose destructor closes the file on every return. Failures come back as
 * text, or as an empty optional from ModifiedTime.
 */
#include "tests/week/files.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace week::files {

namespace {

#ifdef _WIN32
constexpr bool kRetried = true;
#else
constexpr bool kRetried = false;
#endif

// Runs `call` (which returns what went wrong) until it succeeds, for up to
// five seconds where the system refuses changes to files held open.
template <typename Call>
std::string Retried(Call call) {
  std::string problem = call();
  // 100 waits of 50 ms make the five seconds. Any problem is retried, whatever its cause, so on
  // Windows a lasting failure is reported only after that time.
  for (int tries = 0; kRetried && !problem.empty() && tries < 100; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    problem = call();
  }
  return problem;
}

std::string Problem(const std::string& what, const fs::path& path, const std::error_code& error) {
  return what + " " + TextOf(path) + ": " + error.message();
}

}  // namespace

fs::path PathOf(const std::string& utf8) {
#ifdef _WIN32
  // From a plain std::string, Windows would read the bytes in its own code page; char8_t marks
  // them as UTF-8.
  return fs::path(std::u8string(utf8.begin(), utf8.end())).make_preferred();
#else
  return fs::path(utf8);
#endif
}

std::string TextOf(const fs::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

std::string Native(const std::string& relative) {
  std::string native = relative;
  for (char& c : native) {
    if (c == '/') c = static_cast<char>(fs::path::preferred_separator);
  }
  return native;
}

std::string WriteWhole(const fs::path& path, std::string_view bytes) {
  Writer writer;
  if (std::string problem = writer.Open(path); !problem.empty()) return problem;
  return writer.Write(bytes);
}

std::string Rename(const fs::path& from, const fs::path& to) {
  return Retried([&] {
    // The error_code overloads keep std::filesystem from throwing for system errors, so these
    // functions can return text.
    std::error_code error;
    fs::rename(from, to, error);
    return error ? Problem("cannot rename " + TextOf(from) + " to", to, error) : std::string();
  });
}

std::string RemoveAll(const fs::path& path) {
  return Retried([&] {
    std::error_code error;
    // A path that is not there is no error for remove_all, so removing twice succeeds.
    fs::remove_all(path, error);
    return error ? Problem("cannot remove", path, error) : std::string();
  });
}

std::string MakeFolders(const fs::path& path) {
  return Retried([&] {
    std::error_code error;
    fs::create_directories(path, error);
    return error ? Problem("cannot make", path, error) : std::string();
  });
}

std::string Touch(const fs::path& path) {
  return Retried([&] {
    std::error_code error;
    fs::last_write_time(path, fs::file_time_type::clock::now(), error);
    return error ? Problem("cannot touch", path, error) : std::string();
  });
}

std::optional<fs::file_time_type> ModifiedTime(const fs::path& path) {
  std::error_code error;
  const fs::file_time_type time = fs::last_write_time(path, error);
  // A missing file also ends here, so an empty result does not tell it from one that cannot be
  // read.
  if (error) return std::nullopt;
  return time;
}

std::string Fill(const fs::path& filler, std::uintmax_t keep_free) {
  constexpr std::uintmax_t kMost = std::uintmax_t{1} << 30;  // a file system this large is not the small one
  Writer writer;
  if (std::string problem = writer.Open(filler); !problem.empty()) return problem;
  // In ever smaller pieces, to the last block.
  std::uintmax_t written = 0;
  // The pieces are 1 MiB, 128 KiB, 16 KiB and 2 KiB; the next, 256 bytes, ends the loop. A failed
  // write moves on to the next smaller size, which may still fit.
  for (std::size_t piece = 1 << 20; piece >= 512 && written < kMost; piece /= 8) {
    const std::string chunk(piece, '\0');
    while (written < kMost && writer.Write(chunk).empty()) written += chunk.size();
  }
  if (written >= kMost) return "the file system of " + TextOf(filler) + " did not fill";
  // With 10485760 bytes written and 65536 to keep free, the file is cut to 10420224. If less was
  // written than is to be freed, it is cut to nothing.
  return keep_free == 0 ? std::string() : writer.Truncate(written > keep_free ? written - keep_free : 0);
}

}  // namespace week::files
