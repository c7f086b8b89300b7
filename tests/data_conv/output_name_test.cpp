/*
 * Checks how the name of a data file is derived from the path of its report, and how it is joined
 * to the destination folder.
 */
#include "data_conv/output_name.h"

#include <gtest/gtest.h>

namespace {

// Only the last extension goes, so B12.MS.D gives B12.MS. If the report's folder has no dot but
// one above it does, the stem comes from that one: C:\DATA.1\SAMPLE1 gives DATA.
TEST(DataFileName, IsTheDataFolderWithoutItsExtensionWithEitherSeparator) {
  struct Case {
    const char* report;
    const char* stem;
  };
  const Case cases[] = {
      {"C:\\Data\\0309A\\A0309001.D\\epatemp.txt", "A0309001"},
      {"/data/0309A/A0309001.D/epatemp.txt", "A0309001"},
      {"C:\\Data/0309A\\A0309001.D/epatemp.txt", "A0309001"},
      {"C:\\Data\\SAMPLE1\\epatemp.txt", "SAMPLE1"},
      {"C:\\Data\\B12.MS.D\\epatemp.txt", "B12.MS"},
      {"C:\\DATA.1\\SAMPLE1\\epatemp.txt", "DATA"},
      {"/DATA.1/SAMPLE1/epatemp.txt", "DATA"},
      {"C:\\X\\A0309001.D\\epatemp_backup_copy.txt", "A0309001.D"},
      {"A0309001.D/epatemp.txt", "A0309001"},
      {"epatemp.txt", "epatemp"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(data_conv::DataFileStem(c.report), c.stem) << c.report;
  EXPECT_EQ(data_conv::DataFilePath("D:\\Out\\", "C:\\Data\\0309A\\A0309001.D\\epatemp.txt"), "D:\\Out\\A0309001.txt");
}

}  // namespace
