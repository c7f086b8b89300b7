// What converting one report came to.
#pragma once

namespace data_conv {

enum class ReportOutcome {
  kWritten,     // its data file was written
  kNotValid,    // no compound table among the first lines: the header lines alone were written
  kEndedEarly,  // the report ended before its table did: the rows read were written
  kFailed,      // the report could not be read, or its data file not written: nothing was written
  kInUse,       // as kFailed, because another program had the report or the data file open
};

// Whether the outcome left a data file on disk.
constexpr bool WroteDataFile(ReportOutcome outcome) {
  return outcome == ReportOutcome::kWritten || outcome == ReportOutcome::kNotValid ||
         outcome == ReportOutcome::kEndedEarly;
}

}  // namespace data_conv
