// make_report_tree OUT N [SEED]: writes N reports of 2 KB to 40 KB into data
// folders under OUT (OUT/seqNNN/SNNNNNN.D/epatemp.txt, 100 to a sequence), the
// same files for the same seed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/report_generator.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_report_tree OUT N [SEED]\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 8261u);
  // Most reports are short; one in ten has a long table, many of those past 149 rows.
  std::uniform_int_distribution<std::size_t> short_size(2 * 1024, 13 * 1024);
  std::uniform_int_distribution<std::size_t> long_size(13 * 1024, 40 * 1024);
  std::uniform_int_distribution<int> tenth(0, 9);
  for (long i = 0; i < count; ++i) {
    char folder[64];
    std::snprintf(folder, sizeof folder, "seq%03ld/S%07ld.D", i / 100, i);
    const auto dir = out / folder;
    std::filesystem::create_directories(dir);
    std::ofstream file(dir / "epatemp.txt", std::ios::binary);
    const std::string report = bench::MakeReport(bench::RowsForSize(tenth(random) == 0 ? long_size(random) : short_size(random)), random);
    file.write(report.data(), static_cast<std::streamsize>(report.size()));
    if (!file) {
      std::fprintf(stderr, "make_report_tree: cannot write %s\n", (dir / "epatemp.txt").string().c_str());
      return 1;
    }
  }
  return 0;
}
