// Usage errors of the batch command.
#pragma once

#include <ostream>
#include <string>

#include "common/exit_status.h"
#include "platform/console/printed_text.h"

namespace batch {

using common::kExitNotices;
using common::kExitOk;
using common::kExitUsage;

// Returns the status as well as printing, so that a caller can tell the problem and leave in one
// `return` statement.
inline int UsageError(std::ostream& err, const std::string& problem) {
  err << "corvane-convert: " << platform::PrintedText(problem) << "\nTry 'corvane-convert --help'.\n";
  return kExitUsage;
}

}  // namespace batch
