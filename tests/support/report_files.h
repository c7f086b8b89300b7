// Report folders for the batch tests, and the texts the commands name them by.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/data_conv/report_builder.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace batch_test {

// The separator the commands put between a destination and a data file name.
inline const std::string kSep(1, static_cast<char>(std::filesystem::path::preferred_separator));

// Writes `bytes` to the file `relative` under `dir`, making its folders.
inline void Put(const test_support::TempDir& dir, const std::string& relative, const std::string& bytes) {
  std::filesystem::create_directories((dir.Path() / relative).parent_path());
  test_support::WriteBytes(dir.File(relative), bytes);
}

// tree/runR/SN_M.D/epatemp.txt for `runs` run folders of `samples` reports,
// with N counting to `names` and over again: data folders of the same name in
// every run folder, and reports that are not valid, cut off or too long
// (report_builder::MixedReport). Each as its path and its bytes.
inline std::vector<std::pair<std::string, std::string>> MixedTree(int runs, int samples, int names) {
  std::vector<std::pair<std::string, std::string>> reports;
  for (int run = 0; run < runs; ++run) {
    for (int sample = 0; sample < samples; ++sample) {
      reports.emplace_back("tree/run" + std::to_string(run) + "/S" + std::to_string(sample % names) + "_" +
                               std::to_string(sample) + ".D/epatemp.txt",
                           report_builder::MixedReport(run, sample));
    }
  }
  return reports;
}

// `text` with every `from` replaced by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace batch_test
