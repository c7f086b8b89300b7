// What watching costs: one look over N unchanged reports (time, file status
// calls, reads) and the memory the watcher holds per report.
//
//   watch_bench [--benchmark_filter=...]     trees are kept in $CORVANE_BENCH_DIR
//                                            (default build/bench-data)
//
// Each tree holds N small reports, 25 to a sequence folder (100,000 reports
// are 4,000 sequences), two days old, and is converted once into its data
// folder; the
// watcher then starts on it as after a restart, so that every report counts
// as converted, and each iteration is one look at a polled tree: "poll"
// passes over what is unchanged for a day, "rescan" lists every folder and
// looks at every report.
// Counters per report: "statuses" and "reads" as the watcher counts them,
// "read_calls" as the system counts this process's read calls
// (/proc/self/io), and "heap_bytes", the heap the watcher holds. The folder
// walk alone is timed beside it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "pipeline/conversion_pipeline.h"
#include "batch/data_command.h"
#include "watch/notice_source.h"
#include "pipeline/progress.h"
#include "watch/report_watcher.h"
#include "watch/watch_clock.h"
#include "bench/report_generator.h"
#include "data_conv/find_reports.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
  const char* given = std::getenv("CORVANE_BENCH_DIR");
  return given != nullptr ? fs::path(given) : fs::path("build/bench-data");
}

constexpr long kReportsPerSequence = 25;

// A tree of `count` reports and its data folder, made once and kept. The
// reports and their folders are two days old, as most of a lab's years are.
fs::path TreeOf(long count) {
  const fs::path root = BenchFolder() / ("watch-" + std::to_string(count));
  const std::string made = std::to_string(count) + " reports, " + std::to_string(kReportsPerSequence) + " to a sequence";
  const std::string aged = made + ", two days old";
  std::string kept;
  std::getline(std::ifstream(root / "complete"), kept);
  if (kept == aged) return root;
  if (kept != made) {
    fs::remove_all(root);
    std::mt19937 random(13);
    for (long i = 0; i < count; ++i) {
      char folder[64];
      std::snprintf(folder, sizeof folder, "tree/g%02ld/seq%03ld/S%07ld.D", i / (100 * kReportsPerSequence),
                    i / kReportsPerSequence % 100, i);
      fs::create_directories(root / folder);
      std::ofstream(root / folder / "epatemp.txt", std::ios::binary) << bench::MakeReport(3, random);
    }
    std::ostringstream ignored;
    if (batch::RunDataCommand({"--dest", (root / "out").string(), (root / "tree").string()}, ignored, ignored, false) !=
        0) {
      std::fprintf(stderr, "watch_bench: the conversion of %s gave notices\n", root.string().c_str());
      std::exit(1);
    }
  }
  const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "tree")) {
    fs::last_write_time(entry.path(), two_days_ago);
  }
  fs::last_write_time(root / "tree", two_days_ago);
  std::ofstream(root / "complete") << aged << "\n";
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

// A watcher over ROOT/tree converting into ROOT/out on one thread, its
// lines kept in `lines`.
struct TreeWatch {
  TreeWatch(const fs::path& root, batch::WatchSettings settings, batch::NoticeSource* notices = nullptr)
      : pipeline((root / "out").string() + "/", 1, lines, progress, batch::ReportWatcher::kPipelineOptions),
        watcher(Over(root, std::move(settings)), pipeline, clock, [] { return false; }, notices) {}

  static batch::WatchSettings Over(const fs::path& root, batch::WatchSettings settings) {
    settings.folders = {(root / "tree").string()};
    return settings;
  }

  std::ostringstream lines;
  batch::Progress progress{lines, false};
  batch::SteadyWatchClock clock;
  batch::ConversionPipeline pipeline;
  batch::ReportWatcher watcher;
};

// range(0) reports; range(1) 0 for a poll, 1 for a rescan.
void BM_LookOverUnchangedReports(benchmark::State& state) {
  const long count = static_cast<long>(state.range(0));
  const bool rescan = state.range(1) != 0;
  const fs::path root = TreeOf(count);
  const std::size_t heap_before = HeapInUse();
  batch::WatchSettings settings;
  settings.settle = std::chrono::milliseconds(0);
  settings.interval = std::chrono::milliseconds(0);
  settings.rescan = rescan ? std::chrono::milliseconds(0) : std::chrono::hours(1);
  TreeWatch watch(root, settings);
  batch::ReportWatcher& watcher = watch.watcher;
  const batch::LookCounts start = watcher.Look();
  if (start.waiting != 0 || watcher.Watched() != static_cast<std::size_t>(count)) {
    state.SkipWithError("the tree is not converted");
    return;
  }
  // The first look kept the listings the polls go by.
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
  state.SetLabel(rescan ? "rescan" : "poll");
  state.counters["reports"] = static_cast<double>(count);
  state.counters["statuses"] = static_cast<double>(statuses) / looked_at;
  state.counters["reads"] = static_cast<double>(reads) / looked_at;
  state.counters["read_calls"] = static_cast<double>(read_calls) / looked_at;
  state.counters["converted"] = static_cast<double>(converted);
  state.counters["heap_bytes"] = heap / static_cast<double>(count);
  if (!watch.lines.str().empty()) state.SkipWithError(watch.lines.str().c_str());
}
BENCHMARK(BM_LookOverUnchangedReports)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The first look at a tree watched by notice, as a watch started on a local
// disk makes it: every report met and every folder given a watch. One
// iteration; heap_bytes as above, the system's own memory for its watches
// not included.
void BM_FirstLookWithNotices(benchmark::State& state) {
  const long count = static_cast<long>(state.range(0));
  const fs::path root = TreeOf(count);
  for (auto _ : state) {
    const std::size_t heap_before = HeapInUse();
    const std::unique_ptr<batch::NoticeSource> notices = batch::MakeSystemNoticeSource();
    batch::WatchSettings settings;
    settings.notices = batch::NoticeUse::kEverywhere;
    TreeWatch watch(root, settings, notices.get());
    watch.watcher.Look();
    const std::vector<batch::RootState> roots = watch.watcher.Roots();
    if (roots.empty() || !roots.front().by_notice) {
      state.SkipWithError(("not watched by notice: " + (roots.empty() ? "" : roots.front().polled_because)).c_str());
      return;
    }
    state.counters["heap_bytes"] = static_cast<double>(HeapInUse() - heap_before) / static_cast<double>(count);
    if (!watch.lines.str().empty()) state.SkipWithError(watch.lines.str().c_str());
  }
}
BENCHMARK(BM_FirstLookWithNotices)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A rescan of a tree watched by notice, nothing having changed: what the
// safety net costs each rescan interval.
void BM_RescanWithNotices(benchmark::State& state) {
  const long count = static_cast<long>(state.range(0));
  const fs::path root = TreeOf(count);
  const std::unique_ptr<batch::NoticeSource> notices = batch::MakeSystemNoticeSource();
  batch::WatchSettings settings;
  settings.rescan = std::chrono::milliseconds(0);
  settings.notices = batch::NoticeUse::kEverywhere;
  TreeWatch watch(root, settings, notices.get());
  watch.watcher.Look();
  for (auto _ : state) {
    const batch::LookCounts counts = watch.watcher.Look();
    if (counts.rescans != 1 || !watch.watcher.Roots().front().by_notice) state.SkipWithError("not a rescan by notice");
  }
  if (!watch.lines.str().empty()) state.SkipWithError(watch.lines.str().c_str());
}
BENCHMARK(BM_RescanWithNotices)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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
