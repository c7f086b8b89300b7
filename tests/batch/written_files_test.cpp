#include "batch/written_files.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "batch/path_log.h"

namespace {

TEST(PathLog, GivesBackEveryPathAsAdded) {
  std::vector<std::string> paths = {
      "", "a", "a", "ab", "b", "", "abc", "abcabc", "xbc",
      // Shared starts and ends longer than fit the entry's first byte.
      std::string(300, 'p') + "middle" + std::string(200, 's'), std::string(300, 'p') + std::string(200, 's'),
      std::string(300, 'p') + std::string(40, 'n') + std::string(200, 's'),
      // Longer than a chunk of the log.
      std::string(40000, 'L'), "short"};
  // A walk's paths, across many runs and chunks.
  for (int i = 0; i < 5000; ++i) {
    paths.push_back("/lab/data/" + std::to_string(2019 + i / 1000) + "/seq" + std::to_string(i / 37) + "/S" +
                    std::to_string(i) + ".D/epatemp.txt");
  }
  batch::PathLog log;
  for (std::size_t i = 0; i < paths.size(); ++i) ASSERT_EQ(log.Add(paths[i]), i);
  ASSERT_EQ(log.Size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) ASSERT_EQ(log.Get(i), paths[i]) << i;
  batch::PathLog::Reader reader(log);
  std::string path;
  for (const std::string& expected : paths) {
    ASSERT_TRUE(reader.Next(path));
    ASSERT_EQ(path, expected);
  }
  EXPECT_FALSE(reader.Next(path));
}

// The key of a report is its data folder's name, in lower case.
std::string KeyOf(const std::string& report) {
  const auto end = report.rfind('/');
  std::string key = report.substr(report.rfind('/', end - 1) + 1, end - report.rfind('/', end - 1) - 1);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

TEST(WrittenFiles, AgreesWithAPlainMapThroughEveryRebuild) {
  // Many data files, some written again and again (the same report too),
  // enough that the index is rebuilt many times and short hash tags collide.
  std::mt19937 random(8261);
  std::uniform_int_distribution<int> sample(0, 40000);
  std::map<std::string, std::string> model;
  batch::WrittenFiles written(KeyOf);
  for (int i = 0; i < 60000; ++i) {
    const int n = i % 7 == 0 ? 17 : sample(random);
    const std::string report = "/lab/" + std::to_string(i / 40) + "/" + (n % 2 ? "S" : "s") + std::to_string(n) +
                               ".D/epatemp.txt";
    const std::string key = KeyOf(report);
    const auto known = model.find(key);
    const std::optional<std::string> expected =
        known == model.end() ? std::nullopt : std::optional<std::string>(known->second);
    ASSERT_EQ(written.Find(key), expected) << i;
    ASSERT_EQ(written.Record(key, report), expected) << i;
    model[key] = report;
  }
  EXPECT_EQ(written.DataFiles(), model.size());
  for (const auto& [key, report] : model) ASSERT_EQ(written.Find(key), report) << key;
  for (const char* never : {"s40001", "", "s17x", "lab"}) EXPECT_EQ(written.Find(never), std::nullopt) << never;
}

}  // namespace
