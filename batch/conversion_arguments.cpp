#include "batch/conversion_arguments.h"

#include "batch/jobs.h"
#include "common/files/full_path.h"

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

}  // namespace batch
