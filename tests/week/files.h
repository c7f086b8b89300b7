// What the week's own hands do to the folders: the instrument writing its
// reports, the lab's staff moving folders, a disk filling up. Paths are
// UTF-8 texts; each call returns what went wrong, empty when nothing did.
// On Windows a file that another program has open may refuse a change for a
// moment (the watcher reads the reports), so each change there is tried
// again for a few seconds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace week::files {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8);
std::string TextOf(const fs::path& path);
// A path with '/' between names, as the plan gives them, with the system's
// separators.
std::string Native(const std::string& relative);

// A file made anew (or emptied) and written in pieces; each piece is handed
// to the system at once.
class Writer {
 public:
  Writer() = default;
  ~Writer() { Close(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  std::string Open(const fs::path& path);
  std::string Write(std::string_view bytes);
  // Cuts the file to `size` bytes.
  std::string Truncate(std::uintmax_t size);
  void Close();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// A file held open by another program, with no sharing where the system
// has such a thing (Windows); elsewhere merely open.
class Held {
 public:
  Held() = default;
  ~Held() { Close(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  std::string Open(const fs::path& path);
  void Close();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

std::string WriteWhole(const fs::path& path, std::string_view bytes);
// The file's bytes from `from` on; shares the file with every other use (on
// Windows too, so that a program may rename over it meanwhile).
std::optional<std::string> Read(const fs::path& path, std::uintmax_t from = 0);
std::string Rename(const fs::path& from, const fs::path& to);
std::string RemoveAll(const fs::path& path);
std::string MakeFolders(const fs::path& path);
// Sets the modification time to now.
std::string Touch(const fs::path& path);
std::optional<fs::file_time_type> ModifiedTime(const fs::path& path);

// Fills the file system that `filler` lies on with it, then gives back
// `keep_free` bytes.
std::string Fill(const fs::path& filler, std::uintmax_t keep_free);

}  // namespace week::files
