// Verifies a conversion log against itself and the files it names: the
// chain of its lines, each data file whose latest line says it was
// written, the data files in a destination folder that no line names, the
// reports, and a head noted earlier. Reads only; writes nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "verify/finding.h"
#include "verify/log_line.h"

namespace verify {

// The most log files one record may have.
inline constexpr std::size_t kMaxLogs = 1 << 16;

struct Options {
  std::vector<std::string> logs;  // oldest first: one record
  std::string destination;        // a folder whose data files must all be named; empty: none
  bool reports = false;           // check the reports too
  std::optional<Digest> head;     // a head noted earlier
  unsigned jobs = 1;              // threads that read the data files and reports
  bool files = true;              // false: the log alone, no file it names is read
};

class Verification {
 public:
  explicit Verification(Options options);
  ~Verification();
  Verification(const Verification&) = delete;
  Verification& operator=(const Verification&) = delete;

  // Opens every log file: for each that cannot be read, its path and the
  // system's reason. Nothing else is done when there is one.
  struct OpenProblem {
    std::size_t log;  // its place among the logs given
    std::string reason;
  };
  std::vector<OpenProblem> Open();

  // Verifies; each finding goes to `emit` once it is known, in the order of
  // the log's lines, then the data files', then the reports'.
  Summary Run(const std::function<void(const Finding&)>& emit);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace verify
