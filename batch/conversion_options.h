// The options data and watch share: where the data files go, on how many
// threads they are written, and the conversion log.
#pragma once

#include <string>

#include "batch/arguments.h"

namespace batch {

struct ConversionOptions {
  std::string destination;  // as given
  unsigned jobs = 0;
  std::string log;  // from the root; empty for none
};

// --dest, --jobs and --log from `parsed` into `options`: the usage problem,
// or nothing when they are right.
std::string ReadConversionOptions(const Arguments& parsed, ConversionOptions& options);

}  // namespace batch
