// Progress lines for a person watching a terminal; silent when standard
// error goes to a pipe or a file, so scripts see only the message lines.
#pragma once

#include <ostream>
#include <string>

namespace batch {

class Progress {
 public:
  Progress(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}

  // "[2] PATH" and a line end, or nothing when not enabled.
  std::string Line(long long position, const std::string& path) const;
  // "3 reports: 2 data files written, 1 with notices, 1 wrote nothing"
  void Summary(long long reports, long long data_files_written, long long with_notices);

 private:
  std::ostream& out_;
  bool enabled_;
};

}  // namespace batch
