// Costs of the conversions: one row, one typical report, one library; and
// of hashing a report and a data file for the conversion log.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "bench/report_generator.h"
#include "common/sha256.h"
#include "data_conv/convert_report_file.h"
#include "data_conv/row_parse.h"
#include "lib_conv/read_method_library.h"
#include "lib_conv/write_pc_library.h"
#include "platform/console/console_backend.h"
#include "platform/headless/headless_backend.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for one benchmark run, removed with all its files when the object goes out
// of scope.
class ScratchFolder {
 public:
  // The clock's tick count in the name keeps runs apart. Both subfolders are made here because
  // opening a file for writing does not create its folder.
  ScratchFolder() : path_(fs::temp_directory_path() / ("corvane-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    fs::create_directories(path_ / "out");
    fs::create_directories(path_ / "A0309001.D");
  }
  ~ScratchFolder() {
    // The overload with an error code does not throw for a file system error, which would end the
    // program from a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string Write(const std::string& relative, const std::string& bytes) const {
    const auto file = path_ / relative;
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }
  // Ends in a slash because callers append a file name directly.
  std::string Out() const { return (path_ / "out").string() + "/"; }

 private:
  fs::path path_;
};

void BM_RowParse(benchmark::State& state) {
  const std::string line = "    17) Methyl tert-butyl ether    6.02    73    1234567m    20.15 ug/L   0.01";
  // Made once, outside the timed loop, so its allocation is not part of the cost of a row.
  auto record = std::make_unique<data_conv::DataConvRecord>();
  for (auto _ : state) {
    data_conv::ParseCompoundName(*record, line);
    data_conv::ParseCompoundFields(*record, line);
    benchmark::DoNotOptimize(record->NumberText.data());
  }
}
BENCHMARK(BM_RowParse);

void BM_ConvertReportFile(benchmark::State& state) {
  ScratchFolder folder;
  // A fixed seed gives the same report in every run, so timings can be compared.
  std::mt19937 random(8261);
  const std::string report = bench::MakeReport(60, random);  // about 6 KB
  const std::string path = folder.Write("A0309001.D/epatemp.txt", report);
  auto record = std::make_unique<data_conv::DataConvRecord>();
  record->DestinationFolder = folder.Out();
  // The path sits at the index that CurrentFile names, 1 here.
  record->InputFiles[1] = path;
  record->CurrentFile = 1;
  std::ostringstream sink;
  platform::ConsoleBackend ui(sink);
  // Each data file is new, as in a batch; replacing one costs a flush on ext4.
  const fs::path output = folder.Out() + "A0309001.txt";
  for (auto _ : state) {
    data_conv::ConvertReportFile(*record, path, ui);
    state.PauseTiming();
    fs::remove(output);
    state.ResumeTiming();
  }
  // Checked after the loop, so a message from any iteration marks the whole result as an error.
  if (ui.MessageCount() != 0) state.SkipWithError("the report gave messages");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(report.size()));
}
BENCHMARK(BM_ConvertReportFile);

void BM_LibraryConversion(benchmark::State& state) {
  ScratchFolder folder;
  const std::string path = folder.Write("lib8261.ini", bench::MakeLibrary(149));
  const std::string out = folder.Out() + "All.txt";
  auto record = std::make_unique<lib_conv::LibraryRecord>();
  platform::HeadlessBackend ui;
  for (auto _ : state) {
    record->LibraryPath = path;
    lib_conv::ReadMethodLibrary(*record, ui);
    lib_conv::WritePcLibraryFile(*record, out, ui);
    // Removing the output is kept out of the timing, and every iteration then creates the file
    // anew.
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  // Messages gather over all iterations, while the count is that of the last read; the library
  // made with 149 must read back as 150 compounds.
  if (!ui.messages.empty() || record->CompoundCount != 150) state.SkipWithError("the library did not convert");
}
BENCHMARK(BM_LibraryConversion);

// SHA-256 of a report's bytes, in 4 KB pieces as a reader gets them; the
// bytes per second tell the cost per KB.
void BM_Sha256(benchmark::State& state) {
  std::mt19937 random(8261);
  std::string bytes = bench::MakeReport(60, random);
  while (bytes.size() < static_cast<std::size_t>(state.range(0))) bytes += bytes;
  // Doubling may overshoot, so the text is cut to the exact size; for 1024 the report is already
  // long enough and is only cut.
  bytes.resize(static_cast<std::size_t>(state.range(0)));
  constexpr std::size_t kPiece = 4096;
  for (auto _ : state) {
    common::Sha256 hash;
    // The view avoids copying, and substr shortens the last piece: 6 KiB goes in as 4096 and then
    // 2048 bytes.
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) hash.Update(std::string_view(bytes).substr(at, kPiece));
    benchmark::DoNotOptimize(hash.HexDigest());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Less than one piece, a piece and a half, and 256 pieces, where the fixed cost of finishing a
// hash hardly counts.
BENCHMARK(BM_Sha256)->Arg(1024)->Arg(6 * 1024)->Arg(1024 * 1024);

}  // namespace

BENCHMARK_MAIN();
