// Paths as texts: the separators, and ASCII case folding for names that the
// file systems of both platforms may compare without case.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Both separators a user may give in a path: '\' (Windows) and '/'.
inline constexpr std::string_view kPathSeparators = "\\/";

// The separators of this system's own paths. On POSIX '\' is an ordinary
// character of a name.
#if defined(_WIN32)
inline constexpr std::string_view kSystemSeparators = "\\/";
inline constexpr char kSystemSeparator = '\\';
#else
inline constexpr std::string_view kSystemSeparators = "/";
inline constexpr char kSystemSeparator = '/';
#endif

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

inline bool EndsInPathSeparator(std::string_view path) { return !path.empty() && IsPathSeparator(path.back()); }

// The part of a path after its last separator ('\' or '/').
inline std::string_view NamePart(std::string_view path) {
  const auto separator = path.find_last_of(kPathSeparators);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The folder holding `path` by this system's separators: "." when it has
// none, the root itself for a file in the root.
inline std::string FolderPart(const std::string& path) {
  const auto separator = path.find_last_of(kSystemSeparators);
  if (separator == std::string::npos) return ".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

inline bool EndsInSystemSeparator(std::string_view path) {
  return !path.empty() && kSystemSeparators.find(path.back()) != std::string_view::npos;
}

// The separator to put after `folder`: the last of this system's separators
// it holds, so that a path given with '/' on Windows goes on with '/', else
// this system's own.
inline char SeparatorFor(std::string_view folder) {
  const auto last = folder.find_last_of(kSystemSeparators);
  return last == std::string_view::npos ? kSystemSeparator : folder[last];
}

// `folder` and `name` joined by one separator (unless the folder ends in
// one already).
inline std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!EndsInSystemSeparator(path)) path += SeparatorFor(folder);
  path += name;
  return path;
}

// Makes 'A' to 'Z' lower case in place; every other byte stays as it is.
inline void AsciiLowerInPlace(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// A copy with 'A' to 'Z' made lower case; every other byte as it is.
inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  AsciiLowerInPlace(lower);
  return lower;
}

}  // namespace common
