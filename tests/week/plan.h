// The events of a compressed week, drawn from a seed, one at a time.
//
// The plan keeps a model of the folders it makes and draws only events after
// which the watcher's destination must end up holding what `data` gives for
// the final tree, whatever the timing:
// - of several reports that write one data file (data folders of one name in
//   several sequences), only the last in path order is ever changed or
//   removed, and a new one becomes the last only while the watcher is
//   stopped: a start converts in path order, as data does;
// - a data folder or sequence comes back into the tree only under data file
//   names that no report in the tree holds, and only a while after the last
//   one that held them left.
// A stop is calm (once the watcher has caught up, so that its destination
// and log can be judged) or abrupt (at any moment, conversions in flight).
// The first stop after a start that must convert everything again (the
// first start, a start over an emptied or removed destination) and after a
// destination made again is calm, so that what those starts must restore is
// judged before anything else can mend it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/week/random.h"

namespace week {

enum class StepKind {
  kWrite,          // a report written: new or again, whole, in pieces or by rename
  kDeleteReport,   // a report removed, its data folder left
  kDeleteFolder,   // a data folder removed with its report
  kMoveOut,        // a data folder or a whole sequence moved out of the tree
  kMoveIn,         // and back in, a data folder maybe into another sequence
  kNewSequence,    // a sequence made outside the tree and moved in at once
  kFill,           // the destination's file system filled
  kFree,           // and freed
  kRemoveDest,     // the destination folder removed
  kRemakeDest,     // and made again
  kEmptyDest,      // every file in the destination removed (watcher stopped)
  kStop,           // the watcher stopped
  kStart,          // and started again
  kRotateLog,      // the log renamed away, as logrotate does
  kSecondWatcher,  // a second watch for the same destination, spelled otherwise
  kHold,           // a report held open by another program
  kRelease,        // and let go
};

enum class WriteHow { kWhole, kPieces, kRename };

struct Piece {
  std::size_t end = 0;  // the report's bytes written once this piece is
  int pause_ms = 0;     // before the next piece
};

struct Step {
  StepKind kind = StepKind::kWrite;
  int number = 0;
  int gap_ms = 0;       // the pause before it
  long long at_ms = 0;  // when it begins in the plan's own time
  // In the tree ('/' between names): the report, the folder moved or
  // removed, the new sequence.
  std::string path;
  // Outside the tree: where a folder moved out goes, where one moved in
  // comes from, where a new sequence is made.
  std::string outside;
  // A write: the report's new bytes and how they are written.
  std::string bytes;
  WriteHow how = WriteHow::kWhole;
  std::vector<Piece> pieces;
  // A new sequence: its reports, by their paths inside it.
  std::vector<std::pair<std::string, std::string>> reports;
  bool calm = false;     // a stop once the watcher has caught up
  bool last = false;     // the final stop
  int keep_free_kb = 0;  // a fill leaves this much room
  // The lines the step may give on standard error and in the log.
  int budget = 0;
};

// One line that says what the step does.
std::string Describe(const Step& step);

// The data file name a report writes: its data folder's name without the
// extension. `report` is a path with '/' between names.
std::string DataNameOf(const std::string& report);

struct PlanSettings {
  std::uint64_t seed = 1;
  long long length_ms = 60000;  // the plan's own time, the waits for the watcher not counted
  int settle_ms = 1000;
  // Reports of an old sequence that the tree holds from the start, first in
  // path order: a start then converts enough reports for data files written
  // early in it to be on disk before the reports later in path order are
  // looked at.
  int archive = 0;
};

class Planner {
 public:
  explicit Planner(const PlanSettings& settings);

  // Conversion threads for the watcher, drawn from the seed.
  int Jobs() const { return jobs_; }
  // The next step; nothing once the final stop was given.
  std::optional<Step> Next();

 private:
  struct Stashed {
    bool sequence = false;
    // Its reports and their bytes, and its data folders (with or without a
    // report), by their paths inside it; "" is the moved folder itself.
    std::map<std::string, std::string> reports;
    std::map<std::string, std::string> folders;  // data folder -> its report's file name
  };

  Step Draw();
  // A write of `report`, or with `fresh` of a new report; now and then of
  // the bytes it holds already, unless `new_bytes`.
  Step Write(const std::string& report, bool fresh, bool new_bytes = false);
  Step WriteSomewhere(bool new_bytes = false);
  std::optional<Step> Delete();
  std::optional<Step> MoveOut(bool sequence);
  std::optional<Step> MoveIn();
  // A sequence of a few reports, or an archive's of `archive` reports.
  Step NewSequence(int archive = 0);
  Step Stop(bool last);
  Step Start();
  Step Simple(StepKind kind, int budget);

  std::vector<std::string> Holders(const std::string& name, const std::string& except = {}) const;
  bool MayWrite(const std::string& report) const;
  bool MayLeave(const std::string& report) const;
  bool Locked(const std::string& path) const;
  // Whether the reports of a folder moved in to `target` find their data file
  // names free.
  bool NamesFree(const std::map<std::string, std::string>& reports, const std::string& target) const;
  std::string NewSequenceName();
  std::string NewFolderName();
  std::string ReportBytes(int most_rows = 60);
  void Put(const std::string& report, const std::string& bytes);
  void Leave(const std::string& report);

  const PlanSettings settings_;
  Random random_;
  int jobs_ = 1;
  int number_ = 0;
  long long now_ = 0;
  bool done_ = false;

  std::map<std::string, std::string> reports_;  // in the tree: path -> bytes
  std::map<std::string, std::set<std::string>> holders_;  // data file name -> the reports in the tree writing it
  std::map<std::string, std::string> folders_;  // data folders in the tree -> their report's file name
  std::set<std::string> sequences_;
  std::map<std::string, Stashed> away_;         // by its path outside the tree
  std::map<std::string, long long> left_at_;   // data file name -> when its last report left the tree
  int next_id_ = 1;
  int version_ = 0;
  int stashes_ = 0;

  bool running_ = false;
  bool dest_present_ = true;
  bool filled_ = false;
  long long free_at_ = 0;
  long long freed_at_ = -1000000;
  long long remade_at_ = -1000000;
  std::string held_;
  std::string last_written_;
  long long release_at_ = 0;
  bool remake_due_ = false;  // the destination is gone while the watcher runs
  long long remake_at_ = 0;
  int writes_while_gone_ = 0;
  bool must_judge_ = true;  // the next stop is calm
  long long started_at_ = 0;
  int steps_stopped_ = 0;
};

}  // namespace week
