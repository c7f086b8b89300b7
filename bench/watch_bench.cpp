// What watching costs: one look over N unchanged reports (time, file status
// calls, reads) and the memory the watcher holds per report.
//
//   watch_bench [--benchmark_filter=...]     trees are kept in $CORVANE_BENCH_DIR
//                                            (default build/bench-data)
//
// Each tree holds N small reports, 100 to a sequence folder, and is converted
// once into its data folder; the watcher then starts on it as after a
// restart, so that every report counts as converted, and each iteration is one
// look. Counters per report: "statuses" and "reads" as the watcher counts
// them, "read_calls" as the system counts this process's read calls
// (/proc/self/io), and "heap_bytes", the heap the watcher holds. The folder
// walk alone is timed beside it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "batch/conversion_pipeline.h"
#include "batch/data_command.h"
#include "batch/progress.h"
#include "batch/report_watcher.h"
#include "batch/watch_clock.h"
#include "bench/report_generator.h"
#include "data_conv/find_reports.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
  const char* given = std::getenv("CORVANE_BENCH_DIR");
  return given != nullptr ? fs::path(given) : fs::path("build/bench-data");
}

// A tree of `count` reports and its data folder, made once and kept.
fs::path TreeOf(long count) {
  const fs::path root = BenchFolder() / ("watch-" + std::to_string(count));
  if (fs::exists(root / "complete")) return root;
  fs::remove_all(root);
  std::mt19937 random(13);
  for (long i = 0; i < count; ++i) {
    char folder[64];
    std::snprintf(folder, sizeof folder, "tree/g%02ld/seq%03ld/S%07ld.D", i / 10000, i / 100 % 100, i);
    fs::create_directories(root / folder);
    std::ofstream(root / folder / "epatemp.txt", std::ios::binary) << bench::MakeReport(3, random);
  }
  std::ostringstream ignored;
  if (batch::RunDataCommand({"--dest", (root / "out").string(), (root / "tree").string()}, ignored, ignored, false) != 0) {
    std::fprintf(stderr, "watch_bench: the conversion of %s gave notices\n", root.string().c_str());
    std::exit(1);
  }
  std::ofstream(root / "complete") << count << "\n";
  return root;
}

// Read calls this process made so far, as the system counts them.
long long ReadCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") return value;
  }
  return -1;
}

// Large blocks are mapped apart from the heap proper; both count.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_LookOverUnchangedReports(benchmark::State& state) {
  const long count = static_cast<long>(state.range(0));
  const fs::path root = TreeOf(count);
  const std::size_t heap_before = HeapInUse();
  std::ostringstream lines;
  batch::Progress progress(lines, false);
  batch::SteadyWatchClock clock;
  batch::ConversionPipeline pipeline((root / "out").string() + "/", 1, lines, progress);
  batch::ReportWatcher watcher(batch::WatchSettings{{(root / "tree").string()}, (root / "out").string() + "/",
                                                    std::chrono::milliseconds(0)},
                               pipeline, clock, [] { return false; });
  const batch::LookCounts start = watcher.Look();
  if (start.waiting != 0 || watcher.Watched() != static_cast<std::size_t>(count)) {
    state.SkipWithError("the tree is not converted");
    return;
  }
  const double heap = static_cast<double>(HeapInUse() - heap_before);

  long long statuses = 0;
  long long reads = 0;
  long long converted = 0;
  const long long read_calls_before = ReadCalls();
  for (auto _ : state) {
    const batch::LookCounts counts = watcher.Look();
    statuses += counts.statuses;
    reads += counts.reads;
    converted += counts.converted;
  }
  const long long read_calls = ReadCalls() - read_calls_before;
  const double looked_at = static_cast<double>(count) * static_cast<double>(state.iterations());
  state.counters["reports"] = static_cast<double>(count);
  state.counters["statuses"] = static_cast<double>(statuses) / looked_at;
  state.counters["reads"] = static_cast<double>(reads) / looked_at;
  state.counters["read_calls"] = static_cast<double>(read_calls) / looked_at;
  state.counters["converted"] = static_cast<double>(converted);
  state.counters["heap_bytes"] = heap / static_cast<double>(count);
  if (!lines.str().empty()) state.SkipWithError(lines.str().c_str());
}
BENCHMARK(BM_LookOverUnchangedReports)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The folder walk alone, as the data command does it: what a look costs
// before the watcher's own status call per report.
void BM_FolderWalkAlone(benchmark::State& state) {
  const fs::path root = TreeOf(static_cast<long>(state.range(0)));
  for (auto _ : state) {
    long found = 0;
    data_conv::FindReports(
        (root / "tree").string(), [&](const std::string&) { return ++found > 0; },
        [](const std::string&, const std::string&) {});
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FolderWalkAlone)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
