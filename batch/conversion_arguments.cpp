/*
 * Turns the parsed command line into conversion options and, in a second step, checks that the log
 * would not land on a file the conversion uses. Both functions return the usage problem as text,
 * empty when there is none.
 */
#include "batch/conversion_arguments.h"

#include "batch/jobs.h"
#include "common/files/full_path.h"
#include "common/files/raw_file.h"
#include "pipeline/log_place.h"

namespace batch {

std::string ReadConversionOptions(const Arguments& parsed, ConversionOptions& options) {
  if (const std::string problem = JobsFrom(parsed, options.jobs); !problem.empty()) return problem;
  const auto dest = parsed.values.find("--dest");
  if (dest == parsed.values.end()) return "missing --dest DIR";
  options.destination = dest->second;
  // From the root: the log must not move with the working folder.
  if (const auto log = parsed.values.find("--log"); log != parsed.values.end()) {
    options.log = common::FullPaths().Of(log->second);
  }
  return {};
}

std::string LogPlaceUsageProblem(const ConversionOptions& options, const std::vector<std::string>& paths) {
  if (options.log.empty()) return {};
  ConversionFiles files{options.destination, {}};
  for (const std::string& path : paths) {
    // Folders are left out: only a path given directly as a file is compared by its own name.
    if (!common::raw_file::AttributesOf(path).folder) files.reports.push_back(path);
  }
  const std::string problem = LogPlaceProblem(options.log, files);
  if (problem.empty()) return {};
  return "--log " + options.log + " cannot be used: " + problem +
         "; the log must be a file the conversion neither reads nor writes";
}

}  // namespace batch
