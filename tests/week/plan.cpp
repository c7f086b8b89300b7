/*
 * Draws the events of a compressed week from a seeded generator, one at a time, and puts them in
 * words for printing. Next moves the plan's own clock on and, after the opening steps, asks Draw,
 * which first settles what is due (a full disk, a held report, a missing destination) and
 * otherwise picks by weight. The functions that build a step change the model of folders, reports
 * and data file names at once, so a step handed out counts as done and the steps must be carried
 * out in order.
 */
#include "tests/week/plan.h"

#include <algorithm>
#include <cstdio>

#include "tests/week/report_texts.h"
#include "tests/week/text.h"

namespace week {

namespace {

// A data file name whose last report left the tree this long ago (plus the
// settle time) takes a folder moved in: a conversion of the report that left
// is over by then.
constexpr long long kQuietMs = 5000;
constexpr int kFirstSequences = 4;
// The old sequences of an archive, first in path order.
constexpr const char* kArchive = "Archiv ";

std::string Base(const std::string& path) {
  const auto at = path.rfind('/');
  return at == std::string::npos ? path : path.substr(at + 1);
}

// "S0001/A00002.D" gives "S0001". A path without '/' has the empty parent, which Join takes to
// mean no folder at all.
std::string Parent(const std::string& path) {
  const auto at = path.rfind('/');
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

// An empty name stands for the folder itself; MoveIn relies on this for the "" key of a stashed
// data folder.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  return folder + "/" + name;
}

std::string Numbered(const char* format, int number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

const char* HowText(WriteHow how) {
  switch (how) {
    case WriteHow::kWhole: return "whole";
    case WriteHow::kPieces: return "in pieces";
    case WriteHow::kRename: return "by rename";
  }
  return "";
}

}  // namespace

// "S0001/A00002.D/epatemp.txt" lies in "A00002.D" and gives "A00002". The sequence has no part in
// the name, so folders called A00002.D in two sequences write the same data file; the rules in
// MayWrite, MayLeave and NamesFree exist for that case.
std::string DataNameOf(const std::string& report) {
  const std::string folder = Base(Parent(report));
  const auto dot = folder.rfind('.');
  return dot == std::string::npos ? folder : folder.substr(0, dot);
}

std::string Describe(const Step& step) {
  char head[48];
  std::snprintf(head, sizeof head, "#%d at %.3f s: ", step.number, static_cast<double>(step.at_ms) / 1000.0);
  std::string text = head;
  switch (step.kind) {
    case StepKind::kWrite:
      text += "write " + step.path + " " + HowText(step.how) + ", " + std::to_string(step.bytes.size()) + " bytes";
      if (step.how == WriteHow::kPieces) {
        text += ", pieces ending at";
        for (const Piece& piece : step.pieces) {
          text += " " + std::to_string(piece.end);
          if (piece.pause_ms > 0) text += " (then " + std::to_string(piece.pause_ms) + " ms)";
        }
      }
      break;
    case StepKind::kDeleteReport: text += "delete the report " + step.path; break;
    case StepKind::kDeleteFolder: text += "delete the folder " + step.path; break;
    case StepKind::kMoveOut: text += "move " + step.path + " out to " + step.outside; break;
    case StepKind::kMoveIn: text += "move " + step.outside + " in to " + step.path; break;
    case StepKind::kNewSequence:
      text += "new sequence " + step.path + " of " + std::to_string(step.reports.size()) + " reports:";
      for (const auto& [report, bytes] : step.reports) text += " " + report;
      break;
    case StepKind::kFill: text += "fill the destination's file system, " + std::to_string(step.keep_free_kb) + " KB left"; break;
    case StepKind::kFree: text += "free the destination's file system"; break;
    case StepKind::kRemoveDest: text += "remove the destination"; break;
    case StepKind::kRemakeDest: text += "make the destination again"; break;
    case StepKind::kEmptyDest: text += "empty the destination"; break;
    case StepKind::kStop: text += std::string(step.last ? "the last stop" : "stop the watcher") + (step.calm ? ", calm" : ", abrupt"); break;
    case StepKind::kStart: text += "start the watcher"; break;
    case StepKind::kRotateLog: text += "rotate the log"; break;
    case StepKind::kSecondWatcher: text += "start a second watcher for the destination"; break;
    case StepKind::kHold: text += "hold " + step.path + " open"; break;
    case StepKind::kRelease: text += "let go of " + step.path; break;
  }
  return text + " [may give " + std::to_string(step.budget) + " lines]";
}

// The thread count is the first draw. Every later choice takes from the same generator, so a draw
// added, dropped or moved changes the rest of the plan for a given seed.
Planner::Planner(const PlanSettings& settings) : settings_(settings), random_(settings.seed) {
  jobs_ = random_.Between(1, 4);
}

std::optional<Step> Planner::Next() {
  if (done_) return std::nullopt;
  // The sequences there from the start, then the first start.
  const int first = kFirstSequences + (settings_.archive > 0 ? 1 : 0);
  int gap = 0;
  // number_ counts the steps given so far. Without an archive, steps 1 to 4 make sequences and
  // step 5 is the start; with one, the archive comes first and the start is step 6. These all
  // happen at time 0, and gaps begin after them.
  if (number_ > first) {
    const std::size_t kind = random_.Below(100);
    gap = kind < 75 ? random_.Between(30, 300) : kind < 95 ? random_.Between(300, 1200) : random_.Between(1200, 3000);
  }
  now_ += gap;
  Step step = number_ == 0 && settings_.archive > 0 ? NewSequence(settings_.archive)
              : number_ < first                    ? NewSequence()
              : number_ == first                   ? Start()
                                                   : Draw();
  step.number = ++number_;
  step.gap_ms = gap;
  step.at_ms = now_;
  // The pauses inside a write pass before the next step begins, so they are added only after at_ms
  // was taken.
  for (const Piece& piece : step.pieces) now_ += piece.pause_ms;
  // Neither the stop nor the start that ends it is counted, as Start sets running_ first. At six,
  // Draw starts the watcher again unless something due comes before it.
  if (!running_ && step.kind != StepKind::kStop) ++steps_stopped_;
  return step;
}

// What is due is checked in a fixed order, one step a call. Once the plan's time is up, that order
// clears the way for the last stop: the disk is freed, the held report let go, the destination
// made again, a stopped watcher started. Nothing is then left that would keep the last stop from
// being calm.
Step Planner::Draw() {
  const bool ending = now_ >= settings_.length_ms;
  if (filled_ && (ending || now_ >= free_at_)) {
    filled_ = false;
    // Keeps a removal of the destination away for settle_ms + 4000, which is 5000 ms with the
    // default settle time. remade_at_ does the same for a fill.
    freed_at_ = now_;
    return Simple(StepKind::kFree, 1);
  }
  if (!held_.empty() && (ending || now_ >= release_at_)) {
    Step step = Simple(StepKind::kRelease, 1);
    step.path = held_;
    held_.clear();
    return step;
  }
  // A change the watcher must try to convert while the destination is gone.
  if (remake_due_ && writes_while_gone_ == 0) return WriteSomewhere(true);
  if (remake_due_ && (ending || now_ >= remake_at_)) {
    remake_due_ = false;
    dest_present_ = true;
    must_judge_ = true;
    remade_at_ = now_;
    return Simple(StepKind::kRemakeDest, 2 + 2 * static_cast<int>(reports_.size()));
  }
  if (!running_ && (ending || steps_stopped_ >= 6)) return Start();
  if (ending) return Stop(true);

  // Must stay the same condition as in Stop: a stop chosen here to judge the destination would
  // otherwise turn out abrupt and leave must_judge_ set.
  const bool may_calm = !filled_ && dest_present_ && held_.empty() && !remake_due_;
  const double size = static_cast<double>(reports_.size());
  enum Option { kNew, kAgain, kDelete, kFolderOut, kSequenceOut, kIn, kSequence, kFill, kRemove, kEmpty, kStopIt,
                kStartIt, kRotate, kSecond, kHoldIt };
  const double up = static_cast<double>(now_ - started_at_);
  // No drawn stop comes within 3000 ms of a start. While a judgement is owed, a stop has to wait
  // until it can be calm and the watcher has been up for settle_ms + 4000; its weight of 6 then
  // brings it on soon. Otherwise the weight is 1.5.
  const double stop_weight = !running_ || up < 3000 ? 0
                             : must_judge_ ? (may_calm && up >= settings_.settle_ms + 4000 ? 6 : 0)
                                           : 1.5;
  // Weights count only against each other, and 0 rules an option out. The size of the tree steers
  // itself: below 40 reports a new one weighs 15, above 200 only 3, while deleting rises from 3 to
  // 8.
  const std::vector<std::pair<Option, double>> options = {
      {kNew, 10 * (size < 40 ? 1.5 : size > 200 ? 0.3 : 1.0)},
      {kAgain, size > 0 ? 16 : 0},
      {kDelete, size > 200 ? 8 : 3},
      {kFolderOut, 3},
      {kSequenceOut, sequences_.size() > 1 ? 1 : 0},
      {kIn, away_.empty() ? 0 : 4},
      {kSequence, 2},
      // A full disk and a destination gone are told apart by their lines:
      // they do not overlap, nor follow each other closely.
      {kFill, filled_ || !dest_present_ || now_ - remade_at_ < settings_.settle_ms + 4000 ? 0 : running_ ? 1.5 : 0.5},
      {kRemove, !dest_present_ || filled_ || now_ - freed_at_ < settings_.settle_ms + 4000 ? 0 : running_ ? 1.0 : 0.7},
      {kEmpty, !running_ && dest_present_ ? 1.5 : 0},
      {kStopIt, stop_weight},
      {kStartIt, running_ ? 0 : 3},
      {kRotate, running_ ? 1 : 0.5},
      {kSecond, running_ && dest_present_ ? 0.4 : 0},
      {kHoldIt, held_.empty() && size > 0 ? 1.5 : 0},
  };
  double total = 0;
  for (const auto& [option, weight] : options) total += weight;
  // A point on the line of all weights laid end to end. With 15 for kNew and 16 for kAgain, a pick
  // of 20 passes kNew, leaves 5 and falls in kAgain.
  double pick = static_cast<double>(random_.Below(1u << 30)) / static_cast<double>(1u << 30) * total;
  Option chosen = kNew;
  for (const auto& [option, weight] : options) {
    // Options ruled out must not become chosen, since the last one seen stands if rounding carries
    // the pick past the end.
    if (weight <= 0) continue;
    chosen = option;
    if (pick < weight) break;
    pick -= weight;
  }
  std::optional<Step> step;
  switch (chosen) {
    case kNew: return Write("", true);
    case kAgain: return WriteSomewhere();
    case kDelete: step = Delete(); break;
    case kFolderOut: step = MoveOut(false); break;
    case kSequenceOut: step = MoveOut(true); break;
    case kIn: step = MoveIn(); break;
    case kSequence: return NewSequence();
    case kFill: {
      filled_ = true;
      free_at_ = now_ + random_.Between(1000, 4000);
      Step fill = Simple(StepKind::kFill, 3);
      fill.keep_free_kb = random_.Pick(std::vector<int>{0, 0, 0, 8, 48});
      return fill;
    }
    case kRemove:
      dest_present_ = false;
      // Under a running watcher the destination comes back by a step of its own, at the earliest
      // after one write. With the watcher stopped nothing is due, because the next start makes it.
      if (running_) {
        remake_due_ = true;
        writes_while_gone_ = 0;
        remake_at_ = now_ + settings_.settle_ms + random_.Between(1500, 3500);
      }
      return Simple(StepKind::kRemoveDest, 3);
    case kEmpty: must_judge_ = true; return Simple(StepKind::kEmptyDest, 2 + 2 * static_cast<int>(reports_.size()));
    case kStopIt: return Stop(false);
    case kStartIt: return Start();
    case kRotate: return Simple(StepKind::kRotateLog, 2);
    case kSecond: return Simple(StepKind::kSecondWatcher, 2);
    case kHoldIt: {
      // Mostly the report written last, so that the watcher meets it held.
      std::vector<std::string> candidates;
      for (const auto& [report, bytes] : reports_) candidates.push_back(report);
      // The report written last may have been deleted or moved out since; then one of those in the
      // tree is taken. There is at least one, or this option would weigh nothing.
      held_ = reports_.count(last_written_) != 0 && random_.Chance(0.7) ? last_written_ : random_.Pick(candidates);
      release_at_ = now_ + random_.Between(1000, 4000);
      Step hold = Simple(StepKind::kHold, 3);
      hold.path = held_;
      return hold;
    }
  }
  // Delete, MoveOut and MoveIn give nothing when the model allows no candidate; a write takes
  // their place, so a step always comes out.
  return step ? *step : WriteSomewhere();
}

Step Planner::Simple(StepKind kind, int budget) {
  Step step;
  step.kind = kind;
  step.budget = budget;
  return step;
}

Step Planner::Stop(bool last) {
  const bool may_calm = !filled_ && dest_present_ && held_.empty() && !remake_due_;
  Step step = Simple(StepKind::kStop, 2);
  step.last = last;
  // Only a calm stop clears must_judge_, so a judgement owed carries over an abrupt one. The
  // chance is drawn only when neither last nor must_judge_ has decided.
  step.calm = may_calm && (last || must_judge_ || random_.Chance(0.4));
  if (step.calm) must_judge_ = false;
  running_ = false;
  steps_stopped_ = 0;
  // A destination gone now is made by the next start.
  remake_due_ = false;
  done_ = last;
  return step;
}

Step Planner::Start() {
  running_ = true;
  started_at_ = now_;
  if (!dest_present_) {
    dest_present_ = true;
    must_judge_ = true;
    remade_at_ = now_;
  }
  return Simple(StepKind::kStart, 5 + static_cast<int>(reports_.size()));
}

std::vector<std::string> Planner::Holders(const std::string& name, const std::string& except) const {
  std::vector<std::string> holders;
  const auto found = holders_.find(name);
  if (found == holders_.end()) return holders;
  for (const std::string& report : found->second) {
    if (report != except) holders.push_back(report);
  }
  return holders;
}

// Keeps reports_ and holders_ in step; folders_ and sequences_ are left to the caller. Writing a
// report again replaces its bytes and adds no second holder.
void Planner::Put(const std::string& report, const std::string& bytes) {
  reports_[report] = bytes;
  holders_[DataNameOf(report)].insert(report);
}

// If S0001 and S0005 both have an A00009.D with a report, only the one in S0005 may be written
// again, being last in path order. A third one in S0007 may be added only while the watcher is
// stopped, and a new one in S0003 not at all.
bool Planner::MayWrite(const std::string& report) const {
  if (Locked(report)) return false;
  const std::vector<std::string> others = Holders(DataNameOf(report), report);
  if (others.empty()) return true;
  if (report < *std::max_element(others.begin(), others.end())) return false;
  return reports_.count(report) != 0 || !running_;
}

// A report may go if it alone holds its data file name, or if a later one in path order holds it
// too. The last of several must stay.
bool Planner::MayLeave(const std::string& report) const {
  const std::vector<std::string> others = Holders(DataNameOf(report), report);
  return others.empty() || report < *std::max_element(others.begin(), others.end());
}

// True for the held report itself and for the folders above it, which cannot be moved or deleted
// without touching it.
bool Planner::Locked(const std::string& path) const {
  return !held_.empty() && (held_ == path || Within(held_, path));
}

// The name becomes free only with its last holder, and that moment starts the wait in NamesFree.
// The empty set is erased, so a name found in holders_ has at least one report.
void Planner::Leave(const std::string& report) {
  const std::string name = DataNameOf(report);
  reports_.erase(report);
  std::set<std::string>& holders = holders_[name];
  holders.erase(report);
  if (holders.empty()) {
    holders_.erase(name);
    left_at_[name] = now_;
  }
}

// next_id_ is shared with NewFolderName and only rises, so a number is not given out twice. One
// name in ten is German and one Japanese, to take other than ASCII names through the run.
std::string Planner::NewSequenceName() {
  const std::size_t kind = random_.Below(10);
  return Numbered(kind == 0 ? "Messreihe Köln %04d" : kind == 1 ? "測定 %04d" : "S%04d", next_id_++);
}

std::string Planner::NewFolderName() {
  const std::size_t kind = random_.Below(20);
  return Numbered(kind < 2 ? "Öl-%05d.D" : kind == 2 ? "試料%05d.D" : "A%05d.D", next_id_++);
}

std::string Planner::ReportBytes(int most_rows) {
  const std::size_t kind = random_.Below(100);
  const ReportKind report = kind < 80   ? ReportKind::kValid
                            : kind < 88 ? ReportKind::kNotValid
                            : kind < 95 ? ReportKind::kEndedEarly
                                        : ReportKind::kTooLong;
  ++version_;
  return ReportText(report, version_ % 97, version_, random_.Between(3, most_rows));
}

// Falls back to a new report when no report in the tree may be written. new_bytes is not passed on
// there, since a new report has no old bytes to repeat.
Step Planner::WriteSomewhere(bool new_bytes) {
  if (!reports_.empty() && !random_.Chance(0.45)) {
    // Mostly the sequences of this week, now and then an old one's.
    std::vector<std::string> recent;
    std::vector<std::string> old;
    for (const auto& [report, bytes] : reports_) {
      if (MayWrite(report)) (StartsWith(report, kArchive) ? old : recent).push_back(report);
    }
    if (!recent.empty() && (old.empty() || random_.Chance(0.8))) return Write(random_.Pick(recent), false, new_bytes);
    if (!old.empty()) return Write(random_.Pick(old), false, new_bytes);
  }
  return Write("", true);
}

Step Planner::Write(const std::string& existing, bool fresh, bool new_bytes) {
  std::string report = existing;
  if (fresh) {
    // A new report: into an empty data folder, or a new one, of a sequence.
    std::string sequence;
    if (sequences_.empty() || random_.Chance(0.1)) {
      sequence = NewSequenceName();
    } else {
      sequence = random_.Pick(std::vector<std::string>(sequences_.begin(), sequences_.end()));
    }
    std::vector<std::string> empty;
    // A data folder whose report was deleted stays in folders_ and can be filled again, under the
    // same file name, if MayWrite agrees.
    for (const auto& [folder, name] : folders_) {
      const std::string candidate = Join(folder, name);
      if (Parent(folder) == sequence && reports_.count(candidate) == 0 && MayWrite(candidate)) {
        empty.push_back(candidate);
      }
    }
    if (!empty.empty() && random_.Chance(0.3)) {
      report = random_.Pick(empty);
    } else {
      report = Join(Join(sequence, NewFolderName()), random_.Chance(0.15) ? "EPATEMP.TXT" : "epatemp.txt");
    }
  }
  Step step = Simple(StepKind::kWrite, 3);
  step.path = report;
  const auto old = reports_.find(report);
  // The old bytes must be read before Put below overwrites them.
  step.bytes = old != reports_.end() && !new_bytes && random_.Chance(0.1) ? old->second : ReportBytes();
  const std::size_t how = random_.Below(100);
  step.how = how < 40 ? WriteHow::kWhole : how < 75 ? WriteHow::kPieces : WriteHow::kRename;
  if (step.how == WriteHow::kPieces) {
    std::vector<std::size_t> ends;
    const int cuts = random_.Between(1, 4);
    // A cut lies inside the report, and its full size is added as the last end. For 1000 bytes,
    // cuts at 400, 250 and 400 become pieces ending at 250, 400 and 1000.
    for (int i = 0; i < cuts; ++i) ends.push_back(1 + random_.Below(step.bytes.size() - 1));
    ends.push_back(step.bytes.size());
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    for (std::size_t i = 0; i < ends.size(); ++i) {
      Piece piece{ends[i], 0};
      if (i + 1 < ends.size()) {
        // Mostly well within the settle time; now and then long enough for
        // the part written so far to be converted.
        if (random_.Chance(0.15)) {
          piece.pause_ms = random_.Between(settings_.settle_ms * 3 / 2, settings_.settle_ms * 2);
          step.budget += 2;
        } else {
          // With a settle time of 1000 ms this is 30 to 333 ms. The 31 keeps the range from
          // turning round when the settle time is short.
          piece.pause_ms = random_.Between(30, std::max(31, settings_.settle_ms / 3));
        }
      }
      step.pieces.push_back(piece);
    }
  }
  Put(report, step.bytes);
  last_written_ = report;
  folders_[Parent(report)] = Base(report);
  sequences_.insert(report.substr(0, report.find('/')));
  if (remake_due_) ++writes_while_gone_;
  return step;
}

// A data folder is one candidate and its report another, so either can go alone or both together.
// Deleting only the report leaves the folder in the model. folders_ tells afterwards which of the
// two was picked.
std::optional<Step> Planner::Delete() {
  std::vector<std::string> candidates;  // reports, and data folders with or without one
  for (const auto& [folder, name] : folders_) {
    const std::string report = Join(folder, name);
    const bool has_report = reports_.count(report) != 0;
    if (Locked(folder) || (has_report && !MayLeave(report))) continue;
    candidates.push_back(folder);
    if (has_report) candidates.push_back(report);
  }
  if (candidates.empty()) return std::nullopt;
  const std::string path = random_.Pick(candidates);
  const bool folder = folders_.count(path) != 0;
  Step step = Simple(folder ? StepKind::kDeleteFolder : StepKind::kDeleteReport, 2);
  step.path = path;
  const std::string report = folder ? Join(path, folders_[path]) : path;
  if (reports_.count(report) != 0) Leave(report);
  if (folder) folders_.erase(path);
  return step;
}

std::optional<Step> Planner::MoveOut(bool sequence) {
  std::vector<std::string> candidates;
  if (sequence) {
    for (const std::string& name : sequences_) {
      bool may = !Locked(name);
      // One report that must stay keeps the whole sequence in the tree.
      for (const auto& [report, bytes] : reports_) may = may && (!Within(report, name) || MayLeave(report));
      if (may) candidates.push_back(name);
    }
  } else {
    for (const auto& [folder, name] : folders_) {
      const std::string report = Join(folder, name);
      if (!Locked(folder) && (reports_.count(report) == 0 || MayLeave(report))) candidates.push_back(folder);
    }
  }
  if (candidates.empty()) return std::nullopt;
  const std::string moved = random_.Pick(candidates);
  Step step = Simple(StepKind::kMoveOut, 2);
  step.path = moved;
  step.outside = Join(Numbered("K%04d", ++stashes_), Base(moved));
  Stashed& stashed = away_[step.outside];
  stashed.sequence = sequence;
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (it->first != moved && !Within(it->first, moved)) {
      ++it;
      continue;
    }
    // Paths are kept relative to what moved, so that MoveIn can put them under another target: out
    // of "S0001", "S0001/A00002.D" is stored as "A00002.D".
    stashed.folders[it->first == moved ? std::string() : it->first.substr(moved.size() + 1)] = it->second;
    it = folders_.erase(it);
  }
  // Collected first because Leave erases from reports_, which the loop is still walking.
  std::vector<std::string> leaving;
  for (const auto& [report, bytes] : reports_) {
    if (Within(report, moved)) {
      stashed.reports[report.substr(moved.size() + 1)] = bytes;
      leaving.push_back(report);
    }
  }
  for (const std::string& report : leaving) Leave(report);
  if (sequence) sequences_.erase(moved);
  step.budget += static_cast<int>(leaving.size());
  return step;
}

// The name is worked out from the target, as a report stashed with its data folder is known only
// by its file name. A name left at 10000 ms is refused at 15500 and free from 16000 on, with a
// settle time of 1000.
bool Planner::NamesFree(const std::map<std::string, std::string>& reports, const std::string& target) const {
  for (const auto& [inside, bytes] : reports) {
    const std::string name = DataNameOf(Join(target, inside));
    if (!Holders(name).empty()) return false;
    const auto left = left_at_.find(name);
    if (left != left_at_.end() && now_ - left->second < kQuietMs + settings_.settle_ms) return false;
  }
  return true;
}

std::optional<Step> Planner::MoveIn() {
  std::vector<std::pair<std::string, std::string>> candidates;  // outside, target in the tree
  for (const auto& [outside, stashed] : away_) {
    const std::string base = Base(outside);
    std::string target;
    if (stashed.sequence) {
      if (sequences_.count(base) != 0) continue;
      target = base;
    } else {
      // Back into a sequence, maybe another one than it came from.
      if (sequences_.empty()) continue;
      const std::vector<std::string> sequences(sequences_.begin(), sequences_.end());
      target = Join(random_.Pick(sequences), base);
      if (folders_.count(target) != 0) continue;
    }
    if (NamesFree(stashed.reports, target)) {
      candidates.emplace_back(outside, target);
    }
  }
  if (candidates.empty()) return std::nullopt;
  const auto [outside, target] = random_.Pick(candidates);
  // A copy, since the entry is erased before its folders and reports are put back.
  const Stashed stashed = away_[outside];
  away_.erase(outside);
  Step step = Simple(StepKind::kMoveIn, 2 + 3 * static_cast<int>(stashed.reports.size()));
  step.outside = outside;
  step.path = target;
  for (const auto& [inside, name] : stashed.folders) folders_[Join(target, inside)] = name;
  for (const auto& [inside, bytes] : stashed.reports) Put(Join(target, inside), bytes);
  sequences_.insert(target.substr(0, target.find('/')));
  if (remake_due_) writes_while_gone_ += static_cast<int>(stashed.reports.size());
  return step;
}

Step Planner::NewSequence(int archive) {
  // In byte order "Archiv " comes before the names NewSequenceName gives, which start with M, S or
  // a byte above ASCII.
  const std::string sequence = archive > 0 ? Numbered((std::string(kArchive) + "%04d").c_str(), next_id_++)
                                           : NewSequenceName();
  const int count = archive > 0 ? archive : random_.Between(3, 8);
  Step step = Simple(StepKind::kNewSequence, 2 + 3 * count);
  step.path = sequence;
  step.outside = Join(Numbered("N%04d", ++stashes_), sequence);
  // The sequence's own reports enter the model only after the loop, so Holders cannot see them
  // yet; this set keeps two of its folders from sharing a name.
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    const std::string file = random_.Chance(0.15) ? "EPATEMP.TXT" : "epatemp.txt";
    std::string folder = NewFolderName();
    if (!running_ && random_.Chance(0.3)) {
      // While the watcher is stopped, a data file name that another
      // sequence holds, this one last in path order.
      std::vector<std::string> taken;
      for (const auto& [report, bytes] : reports_) {
        const std::string name = DataNameOf(report);
        const std::string mine = Join(Join(sequence, name + ".D"), file);
        const std::vector<std::string> holders = Holders(name);
        // With A00003 held in S0002, a new S0010 may take that name too, but a "Messreihe"
        // sequence may not, as M sorts before S. holders is not empty here, since the report being
        // looked at is one of them.
        if (names.count(name) == 0 && mine > *std::max_element(holders.begin(), holders.end())) {
          taken.push_back(name);
        }
      }
      if (!taken.empty()) folder = random_.Pick(taken) + ".D";
    }
    names.insert(folder.substr(0, folder.rfind('.')));
    step.reports.emplace_back(Join(folder, file), ReportBytes(archive > 0 ? 8 : 60));
  }
  for (const auto& [inside, bytes] : step.reports) {
    Put(Join(sequence, inside), bytes);
    folders_[Join(sequence, Parent(inside))] = Base(inside);
  }
  sequences_.insert(sequence);
  // Reports moved in count as changes to convert, so Draw need not force a write before the
  // destination is made again.
  if (remake_due_) writes_while_gone_ += count;
  return step;
}

}  // namespace week
