// make_report_tree [--deep] OUT N [SEED]: writes N reports of 2 KB to 40 KB
// into data folders under OUT, the same files for the same seed.
//
// Flat (the default): OUT/seqNNN/SNNNNNNN.D/epatemp.txt, 100 to a sequence,
// every data folder name different.
//
// --deep: the way a laboratory's archive grows. Sequence folders nested by
// year and month, OUT/YYYY/MM/MMDDA/AMMDDVVV.D/epatemp.txt, 10 to 70 vials a
// sequence and 60 sequences a year on days drawn at random; each data folder
// also holds two or three subfolders without reports. A sequence run on the
// same day of another year gives the same data folder names, so some reports
// replace a data file written earlier in the same batch (about 17 % of
// 10,000).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "bench/report_generator.h"

namespace {

namespace fs = std::filesystem;

class ReportWriter {
 public:
  explicit ReportWriter(unsigned seed) : random_(seed) {}

  // Writes one report into `folder`, made with its parents.
  bool Write(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path path = folder / "epatemp.txt";
    std::ofstream file(path, std::ios::binary);
    // Most reports are short; one in ten has a long table, many of those past
    // 149 rows.
    const std::size_t size = tenth_(random_) == 0 ? long_size_(random_) : short_size_(random_);
    const std::string report = bench::MakeReport(bench::RowsForSize(size), random_);
    file.write(report.data(), static_cast<std::streamsize>(report.size()));
    if (!file) std::fprintf(stderr, "make_report_tree: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(file);
  }

  std::mt19937& Random() { return random_; }

 private:
  std::mt19937 random_;
  std::uniform_int_distribution<std::size_t> short_size_{2 * 1024, 13 * 1024};
  std::uniform_int_distribution<std::size_t> long_size_{13 * 1024, 40 * 1024};
  std::uniform_int_distribution<int> tenth_{0, 9};
};

bool MakeFlat(const fs::path& out, long count, ReportWriter& writer) {
  for (long i = 0; i < count; ++i) {
    char folder[64];
    std::snprintf(folder, sizeof folder, "seq%03ld/S%07ld.D", i / 100, i);
    if (!writer.Write(out / folder)) return false;
  }
  return true;
}

bool MakeDeep(const fs::path& out, long count, ReportWriter& writer) {
  constexpr int kSequencesPerYear = 60;
  constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const char* const kSubfolders[] = {"acq", "quant", "sig"};
  std::uniform_int_distribution<int> day_of_year(0, 364);
  std::uniform_int_distribution<long> vials(10, 70);
  std::uniform_int_distribution<int> coin(0, 1);
  std::set<int> days_used;  // in the current year
  long written = 0;
  for (long sequence = 0; written < count; ++sequence) {
    if (sequence % kSequencesPerYear == 0) days_used.clear();
    const long year = 2019 + sequence / kSequencesPerYear;
    int day = day_of_year(writer.Random());
    while (!days_used.insert(day).second) day = day_of_year(writer.Random());
    int month = 0;
    while (day >= kMonthDays[month]) day -= kMonthDays[month++];
    const long in_sequence = std::min(vials(writer.Random()), count - written);
    for (long vial = 1; vial <= in_sequence; ++vial, ++written) {
      char folder[160];
      std::snprintf(folder, sizeof folder, "%04ld/%02d/%02d%02dA/A%02d%02d%03ld.D", year, month + 1, month + 1,
                    day + 1, month + 1, day + 1, vial);
      const fs::path data_folder = out / folder;
      if (!writer.Write(data_folder)) return false;
      const int subfolders = 2 + coin(writer.Random());
      for (int k = 0; k < subfolders; ++k) fs::create_directory(data_folder / kSubfolders[k]);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool deep = argc > 1 && std::strcmp(argv[1], "--deep") == 0;
  if (deep) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_report_tree [--deep] OUT N [SEED]\n");
    return 2;
  }
  const fs::path out = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  ReportWriter writer(argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 8261u);
  return (deep ? MakeDeep(out, count, writer) : MakeFlat(out, count, writer)) ? 0 : 1;
}
