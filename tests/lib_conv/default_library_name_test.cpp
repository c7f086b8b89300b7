/*
 * Checks how the default output name is derived from a library path, first as a table of paths and
 * results, then through a record that must keep its path unchanged. Both kinds of separator count,
 * alone or mixed in one path.
 */
#include "lib_conv/default_library_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DefaultLibraryNameFor, NamesTheFileAfterTheMethodFolder) {
  struct Case {
    std::string library;
    std::string name;
  };
  // The longer paths follow one rule: cut before the second separator from the end, drop one more
  // character, append "txt". "All.m\8261dir\lib8261.ini" becomes "All.m", "All.", then "All.txt";
  // "C:\a\b\lib8261.ini" is cut to "C:\a", loses the whole name "a" and ends as "C:\txt".
  const Case cases[] = {
      {"HPchem\\1\\Methods\\All.m\\8261dir\\lib8261.ini", "HPchem\\1\\Methods\\All.txt"},
      {"HPchem/1/Methods/All.m/8261dir/lib8261.ini", "HPchem/1/Methods/All.txt"},
      {"/data/HPchem/1/Methods/All.m/8261dir/lib8261.ini", "/data/HPchem/1/Methods/All.txt"},
      {"All.m/8261dir/lib8261.ini", "All.txt"},
      {"C:\\a\\b\\lib8261.ini", "C:\\txt"},
      {"C:/a/b/lib8261.ini", "C:/txt"},
      {"C:/a\\b/lib8261.ini", "C:/txt"},
      {"HPchem\\1\\Methods\\All.txt", "HPchem\\txt"},  // applied to its own result
      {"\\a\\lib8261.ini", "txt"},                       // nothing left before the folder
      // Fewer than two separators: beside the library file.
      {"C:\\lib8261.ini", "C:\\library.txt"},
      {"/lib8261.ini", "/library.txt"},
      {"8261dir/lib8261.ini", "8261dir/library.txt"},
      {"lib8261.ini", "library.txt"},
      {"", "library.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(lib_conv::DefaultLibraryNameFor(c.library), c.name) << c.library;
}

TEST(MakeDefaultLibraryName, KeepsTheLibraryPathAndStoresTheNameApart) {
  lib_conv::LibraryRecord record;
  record.LibraryPath = "HPchem\\1\\Methods\\All.m\\8261dir\\lib8261.ini";
  lib_conv::MakeDefaultLibraryName(record);
  lib_conv::MakeDefaultLibraryName(record);  // a second run derives the same name
  EXPECT_EQ(record.LibraryPath, "HPchem\\1\\Methods\\All.m\\8261dir\\lib8261.ini");
  EXPECT_EQ(record.PathWork, record.LibraryPath);
  EXPECT_EQ(record.DefaultLibraryName, "HPchem\\1\\Methods\\All.txt");
}

}  // namespace
