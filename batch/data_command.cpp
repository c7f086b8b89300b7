#include "batch/data_command.h"

#include <charconv>
#include <filesystem>
#include <thread>

#include "batch/arguments.h"
#include "batch/conversion_pipeline.h"
#include "batch/progress.h"
#include "batch/report_walk.h"
#include "batch/usage.h"
#include "common/native_path.h"

namespace batch {

namespace {

constexpr const char* kDataHelp =
    "Usage: corvane-convert data --dest DIR PATH...\n"
    "\n"
    "Converts report files (epatemp.txt) into data files in DIR, one per report,\n"
    "named after the report's data folder. Each PATH is a report file, or a folder\n"
    "searched recursively for files named epatemp.txt (any case), taken in sorted\n"
    "path order.\n"
    "\n"
    "Every notice is printed as one line on standard error. Exit status: 0 when\n"
    "there was no notice, 1 when there was at least one, 2 for a usage error.\n"
    "\n"
    "Options:\n"
    "  --dest DIR   the folder the data files are written into\n"
    "  --jobs N     convert on N threads (default: the number of cores, at most 4);\n"
    "               the results and messages are the same for every N\n";

constexpr const char* kJobsWanted = "a number from 1 to 256";

unsigned DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : (cores > 4 ? 4 : cores);
}

bool ParseJobs(const std::string& text, unsigned& jobs) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, jobs);
  return result.ec == std::errc() && result.ptr == end && jobs >= 1 && jobs <= 256;
}

bool EndsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

}  // namespace

int RunDataCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress) {
  const Arguments parsed =
      ParseArguments(args, {{"--dest", "a folder"}, {"--jobs", kJobsWanted}});
  if (parsed.help) {
    out << kDataHelp;
    return kExitOk;
  }
  if (!parsed.problem.empty()) return UsageError(err, parsed.problem);
  unsigned jobs = DefaultJobs();
  if (const auto given = parsed.values.find("--jobs"); given != parsed.values.end() && !ParseJobs(given->second, jobs)) {
    return UsageError(err, std::string("--jobs needs ") + kJobsWanted);
  }
  const auto dest = parsed.values.find("--dest");
  if (dest == parsed.values.end()) return UsageError(err, "missing --dest DIR");
  const std::string& destination = dest->second;
  const std::vector<std::string>& paths = parsed.positional;
  if (paths.empty()) return UsageError(err, "no report or folder given");

  Progress progress_lines(err, progress);
  ConversionPipeline pipeline(EndsInSeparator(destination)
                                  ? destination
                                  : destination + static_cast<char>(std::filesystem::path::preferred_separator),
                              jobs, err, progress_lines);
  auto convert = [&](const std::string& path) { pipeline.AddReport(path); };
  auto unreadable_folder = [&](const std::string&) { pipeline.AddUnreadableFolder(); };
  for (const std::string& path : paths) {
    std::error_code error;
    if (std::filesystem::is_directory(common::ToPath(path), error)) {
      WalkReports(path, convert, unreadable_folder);
    } else {
      convert(path);
    }
  }
  const ConversionTotals totals = pipeline.Finish();
  progress_lines.Summary(totals.reports, totals.reports_with_notices);
  return totals.messages == 0 ? kExitOk : kExitNotices;
}

}  // namespace batch
