// The --jobs option of the commands that convert reports.
#pragma once

#include <string>

#include "batch/arguments.h"
#include "pipeline/conversion_pipeline.h"

namespace batch {

inline constexpr const char* kJobsWanted = "a number from 1 to 256";

// The number of cores, at most 4.
unsigned DefaultJobs();

// A thread count from 1 to 256, in full; false for anything else.
bool ParseJobs(const std::string& text, unsigned& jobs);

// The --jobs given, or the default, into `jobs`: the usage problem, or
// nothing when it is right.
std::string JobsFrom(const Arguments& parsed, unsigned& jobs);

}  // namespace batch
