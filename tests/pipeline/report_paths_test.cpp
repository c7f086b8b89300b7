// Report paths kept small give back exactly what was put in, whatever their
// form and however many blocks they fill.
#include "pipeline/report_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ReportPaths, GivesBackEveryPathAsAdded) {
  std::vector<std::string> paths = {
      "epatemp.txt",
      "A.D/epatemp.txt",
      "/data/0309A/A0309001.D/epatemp.txt",
      "/data/0309A/A0309002.D/EPATEMP.TXT",
      "C:\\Data\\0309A\\A0309001.D\\epatemp.txt",
      "C:/Data/0309A\\A0309003.D/epatemp.txt",
      "\\\\server\\share\\S\\X.D\\epatemp.txt",
      "rel/./x/../S1.D/epatemp.txt",
      "/data/M\xfcller/\xe6\x97\xa5.D/epatemp.txt",
      "/data/0309A/A0309001.D/epatemp.txt",  // again: a second number, the same path
      std::string(100 * 1024, 'x') + "/A.D/epatemp.txt",
      "/" + std::string(100 * 1024, 'y') + ".D/epatemp.txt",  // a tail longer than a block
  };
  // Enough paths to fill several blocks.
  for (int i = 0; i < 20000; ++i)
    paths.push_back("/data/seq" + std::to_string(i / 25) + "/S" + std::to_string(i) + ".D/epatemp.txt");

  batch::ReportPaths store;
  std::vector<batch::ReportPaths::Id> ids;
  for (const std::string& path : paths) ids.push_back(store.Add(path));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(store.Path(ids[i]), paths[i]) << i;
    EXPECT_TRUE(store.Holds(ids[i], paths[i]));
  }
  EXPECT_FALSE(store.Holds(ids[2], paths[3]));
}

}  // namespace
