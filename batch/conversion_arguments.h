// The options data and watch share on the command line: --dest, --jobs and
// --log.
#pragma once

#include <string>
#include <vector>

#include "batch/arguments.h"
#include "pipeline/conversion_options.h"

namespace batch {

// --dest, --jobs and --log from `parsed` into `options`: the usage problem,
// or nothing when they are right.
std::string ReadConversionOptions(const Arguments& parsed, ConversionOptions& options);

// The usage problem of a --log that would go into a file the conversion
// reads or writes: a report (also one of `paths` given by its own path), a
// method library, a data file in the destination. Nothing when there is
// none, or no --log.
std::string LogPlaceUsageProblem(const ConversionOptions& options, const std::vector<std::string>& paths = {});

}  // namespace batch
