// The options data and watch share on the command line: --dest, --jobs and
// --log.
#pragma once

#include <string>

#include "batch/arguments.h"
#include "pipeline/conversion_options.h"

namespace batch {

// --dest, --jobs and --log from `parsed` into `options`: the usage problem,
// or nothing when they are right.
std::string ReadConversionOptions(const Arguments& parsed, ConversionOptions& options);

}  // namespace batch
