/*
 * Converts paths between UTF-8 text and UTF-16 and brings them into the extended form. SystemPath
 * sorts a path by its start: empty, extended and device paths leave as they are, network and drive
 * paths are normalised and prefixed, and the rest are made absolute by FullPathName and sorted
 * once more. PathNameProblem works on the text alone.
 */
#include <windows.h>

#include <vector>

#include "common/files/native_path.h"

namespace common {

namespace {

constexpr std::wstring_view kExtended = L"\\\\?\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\..." or "C:/...".
bool IsDriveAbsolute(std::wstring_view path) {
  return path.size() >= 3 && path[1] == L':' && IsSeparator(path[2]) &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// The path with backslashes only and without "." and ".." steps, as the
// extended form takes it literally.
std::wstring Normal(std::wstring_view path) {
  return std::filesystem::path(path).lexically_normal().make_preferred().native();
}

// An absolute path as Windows resolves a relative one: against the current
// folder, or for "D:rel" against drive D's own current folder.
std::wstring FullPathName(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    // On success the length excludes the closing NUL; when the buffer is too small it includes it.
    // So a length below the buffer's size means success, and otherwise the loop asks again with
    // more room, as often as needed if the current folder changes in between.
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return path;
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

}  // namespace

std::filesystem::path ToPath(std::string_view utf8) { return std::filesystem::path(Widen(utf8)); }

std::string FromPath(const std::filesystem::path& path) { return Narrow(path.native()); }

std::wstring SystemPath(std::string_view utf8) {
  std::wstring path = Widen(utf8);
  if (path.empty() || path.starts_with(kExtended) || path.starts_with(kDevice)) return path;
  if (IsSeparator(path[0]) && path.size() > 1 && IsSeparator(path[1])) {  // \\server\share\...
    return std::wstring(kExtended) + L"UNC\\" + Normal(std::wstring_view(path).substr(2));
  }
  if (IsDriveAbsolute(path)) return std::wstring(kExtended) + Normal(path);
  const std::wstring full = FullPathName(path);
  // An unchanged path means the call failed or had nothing to resolve, and going round again would
  // never end. A device name such as NUL may come back in the device form, which takes no prefix.
  if (full == path || full.starts_with(kDevice)) return full;
  return SystemPath(Narrow(full));
}

std::string SystemPathText(std::string_view utf8) { return Narrow(SystemPath(utf8)); }

std::string PathNameProblem(std::string_view utf8) {
  if (utf8.starts_with("\\\\?\\")) return {};  // taken literally, as asked
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = utf8.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = utf8.size();
    const std::string_view name = utf8.substr(start, end - start);
    // Empty steps come from doubled or leading separators.
    if (!name.empty() && name != "." && name != ".." && (name.back() == '.' || name.back() == ' ')) {
      return "the name " + std::string(name) + " ends in a " + (name.back() == '.' ? "dot" : "space") +
             ", which Windows drops";
    }
    start = end + 1;
  }
  return {};
}

}  // namespace common
