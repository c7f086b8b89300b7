// Exit statuses and usage errors of the batch command.
#pragma once

#include <ostream>
#include <string>

#include "platform/console/printed_text.h"

namespace batch {

inline constexpr int kExitOk = 0;       // no message box was shown
inline constexpr int kExitNotices = 1;  // at least one was
inline constexpr int kExitUsage = 2;    // the command line was wrong; nothing done

inline int UsageError(std::ostream& err, const std::string& problem) {
  err << "corvane-convert: " << platform::PrintedText(problem) << "\nTry 'corvane-convert --help'.\n";
  return kExitUsage;
}

}  // namespace batch
