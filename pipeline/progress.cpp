/*
 * Formats progress text: Line hands its text back for the caller to print, while Summary writes
 * straight to the stream and flushes it.
 */
#include "pipeline/progress.h"

#include "platform/console/printed_text.h"

#include <string>

namespace batch {

std::string Progress::Line(long long position, const std::string& path) const {
  if (!enabled_) return {};
  // The line end goes on after PrintedText, which would turn it into \x0A while escaping is on.
  return "[" + std::to_string(position) + "] " + platform::PrintedText(path) + '\n';
}

void Progress::Summary(long long reports, long long data_files_written, long long with_notices) {
  if (!enabled_) return;
  const long long wrote_nothing = reports - data_files_written;
  out_ << reports << (reports == 1 ? " report" : " reports") << ": " << data_files_written
       << (data_files_written == 1 ? " data file" : " data files") << " written, " << with_notices << " with notices, "
       << wrote_nothing << " wrote nothing\n"
       << std::flush;
}

}  // namespace batch
