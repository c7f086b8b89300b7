// The line the batch command prints for a "FileError" box: the caption, the
// box's text, the file and the system's reason. Spelled out here once, so
// that a change of those bytes fails the tests.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

// The start of the line, up to the file it names.
inline constexpr std::string_view kFileErrorLineStart =
    "FileError: Can't perform one of the following file operations: Open, Seek, Read, Close: ";

// The whole line, with its line feed.
inline std::string FileErrorLine(std::string_view path, std::string_view reason) {
  return std::string(kFileErrorLineStart) + std::string(path) + ": " + std::string(reason) + "\n";
}

}  // namespace test_support
