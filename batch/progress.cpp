/*
 * Prints numbered report lines and a closing tally to one stream, both only while enabled_ is set,
 * and tests whether standard error is a terminal.
 */
#include "batch/progress.h"

#include <cstdio>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace batch {

bool StderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

void Progress::Report(long long position, const std::string& path) {
  if (enabled_) out_ << "[" << position << "] " << path << '\n' << std::flush;
}

void Progress::Summary(long long reports, long long with_notices) {
  if (!enabled_) return;
  // Each count picks its own noun: 1 and 0 give "1 report converted, 0 reports with notices".
  out_ << reports << (reports == 1 ? " report" : " reports") << " converted, " << with_notices
       << (with_notices == 1 ? " report" : " reports") << " with notices\n"
       << std::flush;
}

}  // namespace batch
