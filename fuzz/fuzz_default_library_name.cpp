// The default PC library name from an arbitrary library path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch.h"
#include "lib_conv/default_library_name.h"

namespace {

// The size test comes first, because the subtraction would wrap around for a text shorter than the
// ending.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::size_t Separators(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += c == '\\' || c == '/' ? 1 : 0;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::string name = lib_conv::DefaultLibraryNameFor(path);
  fuzz::Require(EndsWith(name, "txt"), "the default name ends in txt");
  if (Separators(path) < 2) {
    // The library's own folder, then library.txt.
    const std::size_t folder_end = path.find_last_of("\\/");
    // The separator stays with the folder, so C:\lib8261.ini gives C:\library.txt, and a bare
    // lib8261.ini gives library.txt.
    const std::string folder = folder_end == std::string::npos ? "" : path.substr(0, folder_end + 1);
    fuzz::Require(name == folder + "library.txt", "fewer than two separators give the file beside the library");
  } else {
    fuzz::Require(name.size() <= path.size() + 3, "two components go and one character gives way to txt");
    // Subtracting 3 cannot wrap, as the name is known by now to end in txt. For
    // Methods\All.m\8261dir\lib8261.ini the part compared is Methods\All. without the m.
    fuzz::Require(path.compare(0, name.size() - 3, name, 0, name.size() - 3) == 0, "the name keeps the path's start");
  }
  // Applied to its own result the derivation still ends.
  (void)lib_conv::DefaultLibraryNameFor(name);
  return 0;
}
