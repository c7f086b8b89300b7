#include "lib_conv/default_library_name.h"

#include <string_view>

#include "common/files/path_text.h"
#include "common/text.h"

namespace lib_conv {

namespace {

constexpr const char* kFallbackName = "library.txt";

long long Length(const std::string& text) { return static_cast<long long>(text.size()); }

}  // namespace

std::string DefaultLibraryNameFor(const std::string& library_path) {
  std::string name = library_path;
  const std::size_t last = common::LastDelimiter(common::kPathSeparators, name);
  const std::size_t second = last == 0 ? 0 : common::LastDelimiter(common::kPathSeparators, std::string_view(name).substr(0, last - 1));
  if (second == 0) {
    // Fewer than two separators: a file beside the library (its folder is
    // empty for a bare file name).
    common::Delete(name, static_cast<long long>(last) + 1, Length(name));
    return name + kFallbackName;
  }
  // The file name and its folder go, each with the separator before it, and
  // the last character of what remains gives way to "txt": the method folder
  // All.m names All.txt.
  common::Delete(name, static_cast<long long>(second), Length(name));
  common::Delete(name, Length(name), 1);
  return name + "txt";
}

void MakeDefaultLibraryName(LibraryRecord& record) {
  record.PathWork = record.LibraryPath;
  record.DefaultLibraryName = DefaultLibraryNameFor(record.PathWork);
}

}  // namespace lib_conv
