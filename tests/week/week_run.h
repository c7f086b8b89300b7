// A compressed week of a lab's watch, carried out against the real
// `corvane-convert watch` and judged against `data` over the final tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace week {

struct RunSettings {
  std::filesystem::path program;  // corvane-convert
  bool polled = false;            // watch --poll, else by notice
  long long length_ms = 60000;    // the events' own time
  std::uint64_t seed = 1;
  int settle_ms = 1000;
  int interval_ms = 300;
  int rescan_s = 20;
  int archive = 0;  // reports of an old sequence in the tree from the start
  // How many times longer to wait for the watcher than a plain build on a
  // quiet machine needs (a sanitizer build, wine).
  int patience = 1;
  std::filesystem::path work;      // empty: a new folder under the system's temporary one
  std::filesystem::path small_fs;  // a folder on a small file system for the destination, or empty
  bool keep = false;               // keep the work folder after a run that passed
  std::string replay;              // the command line that runs this week again
};

// 0 when the week passed, 1 when it found faults.
int RunWeek(const RunSettings& settings);

}  // namespace week
