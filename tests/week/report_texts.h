// The reports a week writes. The sample line tells every version apart, so
// no two versions share their bytes.
#pragma once

#include <string>

namespace week {

enum class ReportKind {
  kValid,
  kNotValid,    // no compound table
  kEndedEarly,  // cut before the end of its table
  kTooLong,     // more compounds than a data file holds
};

std::string ReportText(ReportKind kind, int sample, int version, int rows);

}  // namespace week
