/*
 * Runs a planned series of changes on a tree of reports while a watcher process converts them, and
 * judges what the watcher leaves. Each step is carried out on the disk and noted in the week's own
 * record of report versions; the pauses between steps read the watcher's standard error and start
 * it again if it ended. When a run ends, its log lines are checked against that record, and after
 * a calm stop the destination is compared with what a single data run over the same tree writes.
 * Faults are counted by kind and let the week go on; a step that cannot be carried out ends it.
 */
#include "tests/week/week_run.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#endif
#endif

#include "common/sha256.h"
#include "tests/week/child_process.h"
#include "tests/week/files.h"
#include "tests/week/log_lines.h"
#include "tests/week/plan.h"
#include "tests/week/text.h"

namespace week {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Stands for an end that has not come yet. As the largest value it passes tests such as `end >=
// from` without a special case, but it must be ruled out before a length is worked out from it, as
// CheckRun does.
constexpr long long kNever = std::numeric_limits<long long>::max();
// Each kind of fault is printed as it happens this many times; the summary
// counts them all.
constexpr int kShownPerKind = 3;
// A version of a report that lived less than this share of the settle time
// cannot have been seen unchanged for the settle time.
constexpr double kSettledShare = 0.8;

// Wall-clock milliseconds, because these times are compared with the times in the log, which
// another process writes. Waits use the steady clock instead, so a change of the system time does
// not stretch or cut them.
long long Now() {
  return std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Gives milliseconds as the seconds the program's options take: 1500 becomes "1", then "1.500",
// then "1.5". The zeros are taken off only when there are decimals; otherwise 10000 would shrink
// from "10" to "1".
std::string SecondsText(int ms) {
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    char decimals[8];
    std::snprintf(decimals, sizeof decimals, ".%03d", ms % 1000);
    text += decimals;
    while (text.back() == '0') text.pop_back();
  }
  return text;
}

// The program's hidden temporary files: ".cc" PROCESS "-" NUMBER ".tmp".
bool IsTemporaryName(const std::string& name) { return StartsWith(name, ".cc") && EndsWith(name, ".tmp"); }

// Folds ASCII capitals by hand, so the locale plays no part: "EpaTemp.TXT" is a report name too.
// The name is taken by value because it is folded in place.
bool IsReportName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return name == "epatemp.txt";
}

// The name after the last separator of a path the program gives.
std::string NameOfPath(const std::string& path) {
  // Both separators are looked for, whatever the platform. A path that ends in a separator gives
  // an empty name.
  const auto at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The notices of a log line as one text, each temporary file's name made
// the same: a failure said again through another temporary file is the
// same failure.
std::string Reason(const std::vector<std::string>& notices) {
  // "cannot write .cc41-7.tmp: full" becomes "cannot write .cc*.tmp: full" and a line end. The
  // line end after each notice keeps two notices from reading like one longer notice when CheckRun
  // compares the texts.
  std::string text;
  for (const std::string& notice : notices) {
    std::string normal;
    for (std::size_t i = 0; i < notice.size();) {
      const std::size_t start = notice.find(".cc", i);
      const std::size_t end = start == std::string::npos ? std::string::npos : notice.find(".tmp", start);
      // Without a whole temporary name in what is left, the rest is taken as it stands. That
      // covers a ".cc" that no ".tmp" follows.
      if (end == std::string::npos) {
        normal += notice.substr(i);
        break;
      }
      normal += notice.substr(i, start - i) + ".cc*.tmp";
      i = end + 4;
    }
    text += normal + "\n";
  }
  return text;
}

// Tells the two sorts of lines apart for CheckRun: a line with a data file is held against the
// report's versions, one without is compared by its reason for failing.
bool Converted(const LogLine& line) { return !line.data_path.empty(); }

// The hashes are cut to 12 digits for reading only; the comparisons elsewhere use them whole.
std::string Summary(const LogLine& line) {
  return "\"" + line.outcome + "\", report " + (line.report_sha256.empty() ? "unread" : line.report_sha256.substr(0, 12)) +
         ", data file " + (line.data_sha256.empty() ? "none" : line.data_sha256.substr(0, 12));
}

// One state of a report's bytes and the span in which it may have been read. The start is taken
// before the bytes are written and the end after they are replaced or removed, so neighbouring
// spans overlap and a span is rather too long than too short.
struct Version {
  std::string sha256;
  long long start = 0;
  long long end = kNever;
};

// `time` is when the week read the line, not when the watcher printed it, so it can be late by as
// long as the week was busy elsewhere.
struct ErrLine {
  int run = 0;
  long long time = 0;
  std::string text;
};

// What `data` over the tree as it stands gives.
struct Expected {
  // Stays false when data could not be run to its end. Quiesce then does not wait and Judge judges
  // nothing, since empty maps would otherwise look like an empty tree.
  bool valid = false;
  std::map<std::string, std::string> files;  // data file name (no ".txt") -> bytes
  std::map<std::string, LogLine> lines;      // data file name -> its line
};

// A time the destination went away while the watcher ran, until it was back.
struct GoneWindow {
  // The end is set by RemakeDest. `checked` is needed because CheckGoneWindows goes over the whole
  // list at the end of each run and would otherwise count an old window's fault again.
  long long from = 0;
  long long to = kNever;
  bool checked = false;
};

// Holds the record of the tree, what the watcher said and logged, and the faults. It works on one
// thread: the watcher is looked after from Monitor, which Pause calls, so during a long wait
// elsewhere nobody notices that it ended until the next Pause.
class Week {
 public:
  // The log reader begins without a path because the work folder is not settled yet; Prepare puts
  // a reader of the real log in its place.
  explicit Week(const RunSettings& settings)
      : settings_(settings),
        planner_(PlanSettings{settings.seed, settings.length_ms, settings.settle_ms, settings.archive}),
        log_reader_({}) {}

  int Run();

 private:
  std::string Prepare();
  // Carries the step out and notes when it changed the destination or a
  // reason a conversion may fail for.
  std::string Execute(const Step& step);
  // Carry and the step methods below return an empty text when done and otherwise say what went
  // wrong. A problem returned from a step ends the week, while Fail counts a fault and lets it go
  // on, so faults of the watcher belong in Fail and not in the returned text.
  std::string Carry(const Step& step);
  std::string Write(const Step& step);
  std::string Delete(const Step& step);
  std::string MoveOut(const Step& step);
  std::string MoveIn(const Step& step);
  std::string NewSequence(const Step& step);
  std::string RemakeDest();
  std::string EmptyDest();
  std::string Rotate();
  std::string SecondWatcher();

  std::string StartWatcher();
  void StopWatcher();
  void EndRun(bool killed);
  void Monitor();
  void Pause(milliseconds time);
  void ReadErr();
  void CheckErrLine(const ErrLine& line);

  void NoteVersion(const std::string& rel, const std::string& bytes, long long before);
  void NoteGone(const std::string& rel);
  std::vector<std::string> PresentWithin(const std::string& folder) const;
  bool PresentAround(const std::string& rel, long long from, long long to) const;
  std::optional<std::string> PathLast(const std::string& name) const;

  void PollLog();
  std::string NameOfLine(const LogLine& line) const;
  const LogLine* LastLineFor(const std::string& name) const;
  std::string Relative(const std::string& product_path) const;
  std::string Where(const LogLine& line) const { return log_reader_.Where(line); }

  Expected RunData();
  std::string Difference(const Expected& expected) const;
  Expected Quiesce();
  void Judge(const Expected& expected);
  void CheckRun(std::size_t from, std::size_t to);
  void CheckGoneWindows();
  void CheckBudget();
  void CheckVerifies(const Expected& expected);
  void CheckNoTemporaryFiles(const fs::path& folder);
  void Heal();
  // Touches `rel` where its data file is newer and, unless `always`, its
  // last log line has other bytes.
  void HealOne(const std::string& rel, const std::string& why, bool always = false);

  void Fail(const std::string& what, const std::string& detail);
  void Note(const std::string& text);
  fs::path TreePath(const std::string& rel) const { return root_ / files::PathOf(files::Native(rel)); }
  fs::path DestFile(const std::string& name) const { return dest_ / files::PathOf(name + ".txt"); }
  // Stretches a wait or a tolerance by the patience factor. The result is an int: with the 300000
  // ms that RunData waits, the factor must not go above 7158.
  int Patient(int ms) const { return ms * settings_.patience; }

  const RunSettings settings_;
  Planner planner_;
  // The number of the step being carried out, 0 before the first. Faults are told with it, and it
  // keeps the output files of second watchers apart.
  int step_ = 0;

  // An empty filler_ means that there is no small file system: the steps that fill and free the
  // destination then do nothing.
  fs::path work_, root_, away_, dest_, log_, runs_, judged_, filler_;
  // The paths as they are given to the program. The paths it prints are compared with these as
  // text, so what is passed and what is compared must be the same spelling.
  std::string root_text_, dest_text_, log_text_;
  std::ofstream events_;
  // Set only after the work folder was found not to exist, so that Run, when it removes the
  // folder, does not take away one that was there before.
  bool made_work_ = false;

  // Null while no watcher runs. Other methods go by this: a gone window is opened, and a rotation
  // noted, only while it is set.
  std::unique_ptr<ChildProcess> watcher_;
  int run_ = 0;
  fs::path run_err_;
  // How much of the run's standard error has been read. What came after the last line end waits in
  // err_partial_ until the rest of the line arrives.
  std::uintmax_t err_offset_ = 0;
  std::string err_partial_;
  // Where this run's lines begin among the log reader's lines, which go on counting over runs and
  // rotations.
  std::size_t run_first_line_ = 0;
  long long run_started_ = 0;
  long long rotated_at_ = 0;  // a rotation while this run went on
  // Set once the watcher says that change notices failed. From then on a line marked "polled" is
  // explained for the rest of the run.
  bool run_fell_back_ = false;
  // The time of the runs that have ended; CheckBudget adds the one still going on.
  long long running_ms_ = 0;
  std::vector<ErrLine> err_lines_;

  LogReader log_reader_;
  std::size_t lines_seen_ = 0;
  std::map<std::string, std::size_t> last_line_;  // data file name -> index of its last log line
  int rotations_ = 0;

  // Oldest first, and only the last version of a report can still be open. Entries stay when a
  // report leaves the tree, because log lines about it may be checked later.
  std::map<std::string, std::vector<Version>> versions_;  // by tree-relative report path
  std::map<std::string, std::string> present_;            // reports in the tree -> their SHA-256
  // Changes together with present_, in NoteVersion and NoteGone. A name whose last report left is
  // taken out whole: PathLast and Heal take the last element of a set without asking whether there
  // is one.
  std::map<std::string, std::set<std::string>> holders_;  // data file name -> the reports in the tree writing it
  std::set<std::string> names_ever_;                      // data file names any report ever had
  // When a report left the tree or came back by a move, by its tree-relative path. CheckRun
  // accepts a second conversion of the same bytes around such a time.
  std::map<std::string, std::vector<long long>> moved_at_;
  std::vector<long long> dest_events_;    // the destination removed, made again or emptied
  std::vector<long long> reason_events_;  // those, and fills, frees, holds and lets-go: a failure's reason may change
  std::vector<GoneWindow> gone_;
  files::Held held_;

  // How many lines the steps so far may give. A start of the watcher that the plan did not ask for
  // adds 5 and one for each report in the tree.
  long long budget_ = 0;
  int starts_ = 0;
  int judgements_ = 0;
  int touched_ = 0;
  std::vector<std::string> kinds_;  // in the order first met
  // The kind of fault -> how often it came, and the detail of the first time. The map sorts by
  // text, so kinds_ keeps the order for the summary.
  std::map<std::string, std::pair<int, std::string>> failures_;
};

// -- Setting up --------------------------------------------------------------

std::string Week::Prepare() {
  std::error_code error;
  work_ = settings_.work;
  if (work_.empty()) {
    // The random ending makes it unlikely that two weeks with the same seed meet in one folder; if
    // they do, the test for an existing folder below stops the later one.
    work_ = fs::temp_directory_path(error) /
            files::PathOf("corvane-week-" + std::to_string(settings_.seed) + "-" + std::to_string(std::random_device()() % 1000000));
    if (error) return "no temporary folder: " + error.message();
  }
  // Made absolute because the tree, destination and log paths built from it are later compared as
  // text with the paths the watcher prints.
  work_ = fs::absolute(work_, error);
  if (fs::exists(work_)) return files::TextOf(work_) + " exists already";
  made_work_ = true;
  root_ = work_ / "tree";
  away_ = work_ / "away";
  runs_ = work_ / "runs";
  judged_ = work_ / "judged";
  log_ = work_ / "log" / "conversions.jsonl";
  for (const fs::path& folder : {root_, away_, runs_, judged_, log_.parent_path()}) {
    if (std::string problem = files::MakeFolders(folder); !problem.empty()) return problem;
  }
  fs::path small = settings_.small_fs;
#if defined(__linux__)
  if (small.empty()) {
    // As root, a small file system of its own, in a mount namespace of its
    // own: it goes away with the week, however the week ends.
    if (geteuid() != 0) {
      std::cout << "week: the destination is not filled: a small file system for it needs root\n";
    } else {
      small = work_ / "small";
      std::string problem = files::MakeFolders(small);
      // The order matters: first a mount namespace of its own, then its mounts made private so
      // that nothing spreads back to the host, and only then the small file system. The first call
      // that fails ends the chain, so errno still belongs to it when the message is made.
      // Processes started later inherit the namespace and see the same mount.
      if (problem.empty() && (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                              mount("week", small.c_str(), "tmpfs", 0, "size=64m") != 0)) {
        problem = std::string("cannot mount a small file system: ") + std::strerror(errno);
      }
      // Not a reason to stop: the week goes on with a destination in the work folder and leaves
      // out the filling.
      if (!problem.empty()) {
        std::cout << "week: the destination is not filled: " << problem << "\n";
        small.clear();
      }
    }
  }
#else
  if (small.empty()) std::cout << "week: the destination is not filled: no small file system given (--small-fs)\n";
#endif
  if (!small.empty()) {
    // What an earlier week left there goes first.
    dest_ = small / "out";
    filler_ = small / "filler.bin";
    for (const fs::path& left : {dest_, filler_}) {
      if (std::string problem = files::RemoveAll(left); !problem.empty()) return problem;
    }
  } else {
    dest_ = work_ / "out";
  }
  root_text_ = files::TextOf(root_);
  dest_text_ = files::TextOf(dest_);
  log_text_ = files::TextOf(log_);
  log_reader_ = LogReader(log_);
  events_.open(work_ / "events.txt");
  if (!events_) return "cannot write " + files::TextOf(work_ / "events.txt");
  ChildProcess::PrepareStops();
  return {};
}

// -- The steps -----------------------------------------------------------------

std::string Week::Execute(const Step& step) {
  const std::string problem = Carry(step);
  const long long now = Now();
  switch (step.kind) {
    case StepKind::kRemoveDest:
    case StepKind::kRemakeDest:
    case StepKind::kEmptyDest:
      // A change of the destination goes into both lists: it can explain that the same bytes were
      // converted again, and also that the same failure was logged again.
      dest_events_.push_back(now);
      [[fallthrough]];
    case StepKind::kFill:
    case StepKind::kFree:
    case StepKind::kHold:
    case StepKind::kRelease:
      reason_events_.push_back(now);
      break;
    default:
      break;
  }
  return problem;
}

std::string Week::Carry(const Step& step) {
  switch (step.kind) {
    case StepKind::kWrite: return Write(step);
    case StepKind::kDeleteReport:
    case StepKind::kDeleteFolder: return Delete(step);
    case StepKind::kMoveOut: return MoveOut(step);
    case StepKind::kMoveIn: return MoveIn(step);
    case StepKind::kNewSequence: return NewSequence(step);
    case StepKind::kFill:
      // Without a small file system the step counts as done. The plan gives kilobytes and Fill
      // takes bytes: 64 becomes 65536.
      if (filler_.empty()) return {};
      return files::Fill(filler_, static_cast<std::uintmax_t>(step.keep_free_kb) * 1024);
    case StepKind::kFree: return filler_.empty() ? std::string() : files::RemoveAll(filler_);
    case StepKind::kRemoveDest: {
      std::string problem = files::RemoveAll(dest_);
      // Only a running watcher can say that the destination went away, so without one no window is
      // opened. The window starts after the removal.
      if (watcher_) gone_.push_back({Now()});
      return problem;
    }
    case StepKind::kRemakeDest: return RemakeDest();
    case StepKind::kEmptyDest: return EmptyDest();
    case StepKind::kStop:
      // In a calm stop, data is run and the watcher given time to catch up first, then it is
      // stopped, then judged, because CheckVerifies reads the log only when nobody writes to it. A
      // stop in flight leaves nothing certain to compare; Heal touches the reports that the next
      // start would wrongly pass over.
      if (step.calm) {
        const Expected expected = Quiesce();
        StopWatcher();
        Judge(expected);
      } else {
        StopWatcher();
        Heal();
      }
      return {};
    case StepKind::kStart: return StartWatcher();
    case StepKind::kRotateLog: return Rotate();
    case StepKind::kSecondWatcher: return SecondWatcher();
    case StepKind::kHold: return held_.Open(TreePath(step.path));
    case StepKind::kRelease: held_.Close(); return {};
  }
  return {};
}

// Each way of writing takes `before` just ahead of the change that others can see and calls
// NoteVersion right after it, so the span of the new version covers the whole change.
std::string Week::Write(const Step& step) {
  const fs::path path = TreePath(step.path);
  if (std::string problem = files::MakeFolders(path.parent_path()); !problem.empty()) return problem;
  long long before = Now();
  std::string problem;
  switch (step.how) {
    case WriteHow::kWhole:
      problem = files::WriteWhole(path, step.bytes);
      NoteVersion(step.path, step.bytes, before);
      break;
    // Opening the file and each piece make versions of their own, because the watcher may rightly
    // convert a part that stood long enough. With pieces ending at 100 and 250 the versions are 0,
    // 100 and 250 bytes long, and the second write takes 150 bytes from 100 on. The ends must rise
    // and stay within the bytes, since a piece's length is the difference of two ends.
    case WriteHow::kPieces: {
      files::Writer writer;
      problem = writer.Open(path);
      NoteVersion(step.path, "", before);
      std::size_t done = 0;
      for (const Piece& piece : step.pieces) {
        if (!problem.empty()) break;
        before = Now();
        problem = writer.Write(std::string_view(step.bytes).substr(done, piece.end - done));
        done = piece.end;
        NoteVersion(step.path, step.bytes.substr(0, done), before);
        if (piece.pause_ms > 0) Pause(milliseconds(piece.pause_ms));
      }
      break;
    }
    case WriteHow::kRename: {
      const fs::path temporary = path.parent_path() / files::PathOf(files::TextOf(path.filename()) + ".new");
      problem = files::WriteWhole(temporary, step.bytes);
      // Taken anew, because the report keeps its old bytes until the rename; with the earlier time
      // the new version would seem to have lived while its temporary file was being written.
      before = Now();
      if (problem.empty()) problem = files::Rename(temporary, path);
      NoteVersion(step.path, step.bytes, before);
      break;
    }
  }
  return problem;
}

// Serves for a report and for a folder, as PresentWithin finds both. The list it returns is a
// copy, so NoteGone can take reports out of present_ during the loop.
std::string Week::Delete(const Step& step) {
  std::string problem = files::RemoveAll(TreePath(step.path));
  for (const std::string& rel : PresentWithin(step.path)) NoteGone(rel);
  return problem;
}

std::string Week::MoveOut(const Step& step) {
  const fs::path to = away_ / files::PathOf(files::Native(step.outside));
  if (std::string problem = files::MakeFolders(to.parent_path()); !problem.empty()) return problem;
  std::string problem = files::Rename(TreePath(step.path), to);
  for (const std::string& rel : PresentWithin(step.path)) {
    NoteGone(rel);
    // The reports are gone from the record but their moves are kept, since the watcher may forget
    // a report that left and convert the same bytes again when it is back.
    moved_at_[rel].push_back(Now());
  }
  return problem;
}

std::string Week::MoveIn(const Step& step) {
  const fs::path to = TreePath(step.path);
  if (std::string problem = files::MakeFolders(to.parent_path()); !problem.empty()) return problem;
  const long long before = Now();
  if (std::string problem = files::Rename(away_ / files::PathOf(files::Native(step.outside)), to); !problem.empty()) {
    return problem;
  }
  std::vector<std::string> arrived;
  std::error_code error;
  // What arrived is read from the disk, not taken from the plan: the folder brings whatever it
  // held when it left. The reports came with one rename, so they share one `before`.
  for (fs::recursive_directory_iterator it(to, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file() || !IsReportName(files::TextOf(it->path().filename()))) continue;
    std::string rel = files::TextOf(fs::relative(it->path(), root_));
    // The record's keys have '/' on all platforms; a key with another separator would count as
    // another report.
    std::replace(rel.begin(), rel.end(), static_cast<char>(fs::path::preferred_separator), '/');
    const std::optional<std::string> bytes = files::Read(it->path());
    if (!bytes) return "cannot read " + files::TextOf(it->path());
    NoteVersion(rel, *bytes, before);
    moved_at_[rel].push_back(Now());
    arrived.push_back(rel);
  }
  // A report met again counts as converted when its data file is newer,
  // and stays so: where that data file came from other bytes, the report is
  // touched, as the watch's documentation tells the user to.
  PollLog();
  for (const std::string& rel : arrived) HealOne(rel, "moved in, older than a data file written from other bytes");
  return {};
}

// The folder is built outside the tree and comes in with one rename, so the watcher meets its
// reports at once and whole. The tree and the staging folder both lie in the work folder, as a
// rename needs them on one file system.
std::string Week::NewSequence(const Step& step) {
  const fs::path staged = away_ / files::PathOf(files::Native(step.outside));
  for (const auto& [inside, bytes] : step.reports) {
    const fs::path path = staged / files::PathOf(files::Native(inside));
    if (std::string problem = files::MakeFolders(path.parent_path()); !problem.empty()) return problem;
    if (std::string problem = files::WriteWhole(path, bytes); !problem.empty()) return problem;
  }
  const long long before = Now();
  std::string problem = files::Rename(staged, TreePath(step.path));
  for (const auto& [inside, bytes] : step.reports) NoteVersion(step.path + "/" + inside, bytes, before);
  return problem;
}

std::string Week::RemakeDest() {
  // The watcher says once that the destination is gone, and again only
  // once it could have seen it back in between.
  const bool seen_back = gone_.size() < 2 || gone_[gone_.size() - 2].to == kNever ||
                         gone_.back().from - gone_[gone_.size() - 2].to >= Patient(4000 + settings_.settle_ms);
  if (watcher_ && !gone_.empty() && seen_back) {
    // The watcher has tried a report since: it says so, once.
    const auto told = [&] {
      return std::any_of(err_lines_.begin(), err_lines_.end(), [&](const ErrLine& line) {
        return line.time >= gone_.back().from && StartsWith(line.text, "FileError") &&
               line.text.find(dest_text_) != std::string::npos;
      });
    };
    // New lines get into err_lines_ only through Pause, so `told` is asked again after each one.
    // The wait ends with the line or with the deadline, whichever comes first.
    const auto until = std::chrono::steady_clock::now() + milliseconds(Patient(15000 + 2 * settings_.settle_ms));
    while (!told() && std::chrono::steady_clock::now() < until) Pause(milliseconds(100));
    if (!told()) {
      Fail("no line said that the destination was gone", "reports changed while it was gone, before step #" +
                                                              std::to_string(step_));
    }
  }
  std::string problem = files::MakeFolders(dest_);
  // Closed once the folder is there again. A window that has its end already, or a destination
  // removed while no watcher ran, is left as it is.
  if (!gone_.empty() && gone_.back().to == kNever) gone_.back().to = Now();
  return problem;
}

// The entries are listed first and removed afterwards, since it is not specified what a directory
// iterator shows of changes made under it. The folder itself stays, so this opens no gone window.
std::string Week::EmptyDest() {
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(dest_, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  for (const fs::path& entry : entries) {
    if (std::string problem = files::RemoveAll(entry); !problem.empty()) return problem;
  }
  return {};
}

// Renames the log to its own name with a rising number, so ".1" is the oldest; CheckVerifies
// relies on that order. The lines are read before the rename, and the reader is told the new name
// after it. The time is noted only for a running watcher, as a stopped one writes no more lines
// that could land in the wrong file.
std::string Week::Rotate() {
  std::error_code error;
  if (!fs::exists(log_, error)) {
    Note("no log to rotate yet");
    return {};
  }
  PollLog();
  const fs::path to = files::PathOf(log_text_ + "." + std::to_string(rotations_ + 1));
  if (std::string problem = files::Rename(log_, to); !problem.empty()) {
#ifdef _WIN32
    // Windows lets nobody rename a file that a program has open without
    // sharing its deletion; the log is rotated while the watcher is stopped.
    if (watcher_) {
      Note("the running watcher holds its log: " + problem);
      return {};
    }
#endif
    return problem;
  }
  ++rotations_;
  log_reader_.Rotated(to);
  if (watcher_) rotated_at_ = Now();
  return {};
}

// Starts a second watch on the destination the first one uses and expects it to refuse with exit
// status 2, naming the running process. Any other end is counted as a fault and the week goes on;
// only a link that cannot be made or a program that cannot be started is returned as a problem.
std::string Week::SecondWatcher() {
  // The destination by another spelling: a link to it, or on Windows its
  // name in capitals.
#ifdef _WIN32
  std::string spelled = files::TextOf(dest_.parent_path() / files::PathOf("OUT"));
#else
  const fs::path link = work_ / "destination-link";
  std::error_code error;
  // The link is made once and used again by later steps. is_symlink looks at the link and not at
  // its target, so it is found even while the destination is gone.
  if (!fs::is_symlink(link, error)) fs::create_directory_symlink(dest_, link, error);
  if (error) return "cannot make " + files::TextOf(link) + ": " + error.message();
  std::string spelled = files::TextOf(link);
#endif
  const fs::path err = runs_ / files::PathOf("second-" + std::to_string(step_) + ".err");
  std::string problem;
  const std::unique_ptr<ChildProcess> second = ChildProcess::Start(
      settings_.program,
      {"watch", "--dest", spelled, "--settle", SecondsText(settings_.settle_ms), "--interval",
       SecondsText(settings_.interval_ms), root_text_},
      err, problem);
  if (!second) return problem;
  const std::optional<long long> status = second->Wait(milliseconds(Patient(15000)));
  const auto said = [&] { return files::Read(err).value_or(""); };
  if (status) {
    const std::string text = said();
    if (*status != 2) {
      Fail("a second watch for the destination did not end with exit status 2",
           "it ended with " + StatusText(*status) + ": " + text);
    } else if (watcher_ && text.find(std::to_string(watcher_->Id())) == std::string::npos) {
      Fail("a second watch for the destination refused without naming the running one",
           "the running watcher is process " + std::to_string(watcher_->Id()) + "; it said: " + text);
    }
    return {};
  }
  Fail("a second watch for the destination did not refuse to start", "it still runs after 15 s; it said: " + said());
#ifdef _WIN32
  // Ctrl-C reaches both: the watcher is started again.
  second->RequestStop();
  if (!second->Wait(milliseconds(Patient(60000)))) second->Kill();
  StopWatcher();
  Heal();
  budget_ += 5 + static_cast<long long>(present_.size());
  return StartWatcher();
#else
  // This watch was given no log whose making could show that it is ready, so the condition passed
  // in is simply true. If it does not stop when asked, it is killed, so that it does not go on
  // converting beside the first.
  if (second->WaitUntilStoppable(milliseconds(Patient(30000)), [] { return true; })) second->RequestStop();
  if (!second->Wait(milliseconds(Patient(60000)))) second->Kill();
  return {};
#endif
}

// -- The watcher -----------------------------------------------------------------

std::string Week::StartWatcher() {
  std::error_code error;
#ifdef _WIN32
  // The log's making tells that the watcher takes Ctrl-C as a stop request:
  // it opens its log after it has asked for Ctrl-C.
  if (fs::exists(log_, error)) {
    // With the old log still in place, the wait for the log below would be over at once and say
    // nothing about the new run.
    if (std::string problem = Rotate(); !problem.empty()) return problem;
  }
#endif
  PollLog();
  ++run_;
  ++starts_;
  run_err_ = runs_ / files::PathOf(std::to_string(run_) + ".err");
  err_offset_ = 0;
  err_partial_.clear();
  // Right only because the log was polled above: lines of the run before that were still unread
  // would otherwise be checked as lines of this one.
  run_first_line_ = log_reader_.Lines().size();
  run_started_ = Now();
  rotated_at_ = 0;
  run_fell_back_ = false;
  std::vector<std::string> args = {"watch",
                                   "--dest",
                                   dest_text_,
                                   "--settle",
                                   SecondsText(settings_.settle_ms),
                                   "--interval",
                                   SecondsText(settings_.interval_ms),
                                   "--rescan",
                                   std::to_string(settings_.rescan_s),
                                   "--jobs",
                                   std::to_string(planner_.Jobs()),
                                   "--log",
                                   log_text_};
  if (settings_.polled) args.push_back("--poll");
#ifdef _WIN32
  // Drive Z: of wine shows the host's folders as a drive of unknown kind.
  if (!settings_.polled) args.push_back("--notify");
#endif
  args.push_back(root_text_);
  std::string problem;
  watcher_ = ChildProcess::Start(settings_.program, args, run_err_, problem);
  if (!watcher_) return problem;
  if (!watcher_->WaitUntilStoppable(milliseconds(Patient(30000)), [&] { return fs::exists(log_); })) {
    // One that has ended is closed like a killed run, which also sets watcher_ to null. One that
    // is merely late stays and is looked after like any other.
    ReadErr();
    const std::optional<long long> status = watcher_->Wait(milliseconds(0));
    Fail(status ? "the watcher ended as it started" : "the watcher did not get ready to stop within 30 s",
         (status ? "exit status " + StatusText(*status) + ": " : std::string()) + files::Read(run_err_).value_or(""));
    if (status) EndRun(true);
  }
  return {};
}

// Does nothing when no watcher runs. One that does not stop in time is killed and its run ended as
// killed. An exit status other than 0 is a fault, but that run still counts as stopped in order
// and must leave no temporary files.
void Week::StopWatcher() {
  if (!watcher_) return;
  ReadErr();
  watcher_->RequestStop();
  const std::optional<long long> status = watcher_->Wait(milliseconds(Patient(60000)));
  if (!status) {
    Fail("the watcher did not stop within a minute of being asked to", "run " + std::to_string(run_));
    watcher_->Kill();
    EndRun(true);
    return;
  }
  if (*status != 0) {
    Fail("the watcher stopped with an exit status other than 0",
         "run " + std::to_string(run_) + " ended with " + StatusText(*status));
  }
  EndRun(false);
}

// Reads the last of standard error and of the log before anything is checked, since the checks
// take the run as complete. A killed watcher had no chance to clean up, so its temporary files are
// not held against it.
void Week::EndRun(bool killed) {
  ReadErr();
  if (!err_partial_.empty()) {
    // Kept as a line so that it counts, but not given to CheckErrLine, which expects whole lines.
    err_lines_.push_back({run_, Now(), err_partial_});
    Fail("standard error ended within a line", err_partial_);
    err_partial_.clear();
  }
  PollLog();
  CheckRun(run_first_line_, log_reader_.Lines().size());
  CheckGoneWindows();
  if (!killed) {
    CheckNoTemporaryFiles(dest_);
    CheckNoTemporaryFiles(root_);
    CheckNoTemporaryFiles(log_.parent_path());
  }
  // This and the reset below belong together: CheckBudget adds the time of the present run as long
  // as watcher_ is set, and would count it twice.
  running_ms_ += Now() - run_started_;
  watcher_.reset();
}

// Waiting for 0 ms just asks whether the watcher still runs. If it ended by itself, that is a
// fault; its run is closed and a new one started, with room in the budget for the lines of the new
// start. If that fails too, the week goes on without a watcher.
void Week::Monitor() {
  ReadErr();
  if (!watcher_) return;
  const std::optional<long long> status = watcher_->Wait(milliseconds(0));
  if (!status) return;
  Fail("the watcher ended by itself", "run " + std::to_string(run_) + " ended with " + StatusText(*status));
  EndRun(true);
  budget_ += 5 + static_cast<long long>(present_.size());
  if (std::string problem = StartWatcher(); !problem.empty()) Fail("the watcher could not be started again", problem);
}

// Sleeps until the deadline in slices of at most 50 ms, with a look at the watcher before each:
// 120 ms are slept as about 50, 50 and 20. Even a pause of 0 ms looks once. It can last longer
// than asked when Monitor has to start the watcher again.
void Week::Pause(milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  for (;;) {
    Monitor();
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= milliseconds(0)) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, milliseconds(50)));
  }
}

// Takes what was added since the last call and gives out whole lines only: "Mess" now and "age: x"
// with its line end later make the one line "Message: x". A CR before the line end is dropped. A
// file that cannot be read, or has nothing new, changes nothing.
void Week::ReadErr() {
  if (run_err_.empty()) return;
  const std::optional<std::string> bytes = files::Read(run_err_, err_offset_);
  if (!bytes || bytes->empty()) return;
  err_offset_ += bytes->size();
  err_partial_ += *bytes;
  for (std::size_t end; (end = err_partial_.find('\n')) != std::string::npos;) {
    std::string text = err_partial_.substr(0, end);
    err_partial_.erase(0, end + 1);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    err_lines_.push_back({run_, Now(), std::move(text)});
    // The reference into err_lines_ stays good because CheckErrLine and Fail add no lines to it.
    CheckErrLine(err_lines_.back());
  }
}

void Week::CheckErrLine(const ErrLine& line) {
  const std::string& text = line.text;
  if (StartsWith(text, "Watch: change notices for")) run_fell_back_ = true;
  if (!StartsWith(text, "Message: ") && !StartsWith(text, "FileError: ") && !StartsWith(text, "Watch: ") &&
      !StartsWith(text, "corvane-convert")) {
    Fail("standard error has a line of no kind the program gives", text);
  }
  // "Message: File: LATER replaces the data file FILE written from EARLIER"
  const std::string head = "Message: File: ";
  const std::string middle = " replaces the data file ";
  const std::string tail = " written from ";
  // The first `middle` and the last `tail` bound the data file's path. With the tree at /t,
  // "Message: File: /t/a/epatemp.txt replaces the data file /o/X.txt written from
  // /t/b/epatemp.txt" gives a/epatemp.txt as the later report, X as the name and b/epatemp.txt as
  // the earlier one. A line without this shape is no replacing line and passes.
  const auto at_middle = text.find(middle);
  const auto at_tail = text.rfind(tail);
  if (!StartsWith(text, head) || at_middle == std::string::npos || at_tail == std::string::npos || at_tail < at_middle) {
    return;
  }
  const std::string later = Relative(text.substr(head.size(), at_middle - head.size()));
  const std::string data_file = NameOfPath(text.substr(at_middle + middle.size(), at_tail - at_middle - middle.size()));
  const std::string earlier = Relative(text.substr(at_tail + tail.size()));
  const std::string name = EndsWith(data_file, ".txt") ? data_file.substr(0, data_file.size() - 4) : data_file;
  if (later.empty() || earlier.empty()) {
    Fail("a replacing line names reports outside the tree", text);
  } else if (DataNameOf(later) != name || DataNameOf(earlier) != name) {
    Fail("a replacing line names reports whose data files have other names", text);
  } else {
    // The earlier report must have been in the tree lately: one that left
    // gives up its data file.
    const long long lately = Patient(settings_.settle_ms + settings_.interval_ms + 10000);
    if (!PresentAround(earlier, line.time - lately, line.time)) {
      Fail("a replacing line names a report that had left the tree", text);
    }
  }
}

// -- The tree as the week made it --------------------------------------------

void Week::NoteVersion(const std::string& rel, const std::string& bytes, long long before) {
  std::vector<Version>& versions = versions_[rel];
  const long long after = Now();
  if (!versions.empty() && versions.back().end == kNever) versions.back().end = after;
  versions.push_back({common::Sha256Hex(bytes), before, kNever});
  present_[rel] = versions.back().sha256;
  holders_[DataNameOf(rel)].insert(rel);
  names_ever_.insert(DataNameOf(rel));
}

// Ends the last version and takes the report out of what the tree holds now. Its versions and its
// data file name are kept: the log may still name them, and the data file may still lie in the
// destination.
void Week::NoteGone(const std::string& rel) {
  std::vector<Version>& versions = versions_[rel];
  if (!versions.empty() && versions.back().end == kNever) versions.back().end = Now();
  present_.erase(rel);
  const auto holders = holders_.find(DataNameOf(rel));
  if (holders == holders_.end()) return;
  holders->second.erase(rel);
  if (holders->second.empty()) holders_.erase(holders);
}

// The equality lets a step name a single report. For folders, Within asks for a '/' after the
// name, so "a/1" does not take in "a/10/epatemp.txt".
std::vector<std::string> Week::PresentWithin(const std::string& folder) const {
  std::vector<std::string> found;
  for (const auto& [rel, sha] : present_) {
    if (rel == folder || Within(rel, folder)) found.push_back(rel);
  }
  return found;
}

bool Week::PresentAround(const std::string& rel, long long from, long long to) const {
  const auto versions = versions_.find(rel);
  if (versions == versions_.end()) return false;
  // Two spans meet when each starts before the other ends, both ends included: a version from 1000
  // to 2000 counts for a window from 1500 to 3000. A version still standing has the largest end
  // and passes that half.
  return std::any_of(versions->second.begin(), versions->second.end(),
                     [&](const Version& version) { return version.start <= to && version.end >= from; });
}

// Of several reports with the same data file name, the last by path is taken as the one whose data
// the destination should hold. The order is by bytes and not by number: a/9/epatemp.txt comes
// after a/10/epatemp.txt.
std::optional<std::string> Week::PathLast(const std::string& name) const {
  const auto holders = holders_.find(name);
  if (holders == holders_.end()) return std::nullopt;
  return *holders->second.rbegin();  // byte order, as the walk's
}

// -- The log -------------------------------------------------------------------

void Week::PollLog() {
  log_reader_.Poll();
  const std::vector<LogLine>& lines = log_reader_.Lines();
  for (; lines_seen_ < lines.size(); ++lines_seen_) {
    if (lines[lines_seen_].problem.empty()) last_line_[NameOfLine(lines[lines_seen_])] = lines_seen_;
  }
}

// A line of a failed report has no data file, so the name is worked out from the report's path. A
// failure thus becomes the last line of its name as well, and hides an earlier conversion from
// LastLineFor.
std::string Week::NameOfLine(const LogLine& line) const {
  if (!line.data_path.empty()) {
    const std::string name = NameOfPath(line.data_path);
    return EndsWith(name, ".txt") ? name.substr(0, name.size() - 4) : name;
  }
  return DataNameOf(Relative(line.report_path));
}

// Null when no line names the data file. The pointer goes into the reader's list, so it should be
// used before the next PollLog, which may move the lines.
const LogLine* Week::LastLineFor(const std::string& name) const {
  const auto found = last_line_.find(name);
  return found == last_line_.end() ? nullptr : &log_reader_.Lines()[found->second];
}

// Empty for a path outside the tree, which callers must test for. The separator is part of the
// prefix, so that "/w/tree2/x" is not taken to lie in "/w/tree".
std::string Week::Relative(const std::string& product_path) const {
  const std::string prefix = root_text_ + static_cast<char>(fs::path::preferred_separator);
  if (!StartsWith(product_path, prefix)) return {};
  std::string rel = product_path.substr(prefix.size());
  std::replace(rel.begin(), rel.end(), static_cast<char>(fs::path::preferred_separator), '/');
  return rel;
}

// -- Judging ---------------------------------------------------------------------

Expected Week::RunData() {
  Expected expected;
  ++judgements_;
  const fs::path out = judged_ / std::to_string(judgements_);
  const fs::path log = judged_ / (std::to_string(judgements_) + ".jsonl");
  const fs::path err = judged_ / (std::to_string(judgements_) + ".err");
  std::string problem;
  const std::unique_ptr<ChildProcess> data = ChildProcess::Start(
      settings_.program, {"data", "--log", files::TextOf(log), "--dest", files::TextOf(out), root_text_}, err, problem);
  const std::optional<long long> status = data ? data->Wait(milliseconds(Patient(300000))) : std::nullopt;
  // Exit statuses 0 and 1 both count as a finished run. A program that did not start or did not
  // end in time has no status and leaves the result not valid.
  if (!status || *status > 1) {
    Fail("data over the tree did not run to its end",
         problem + (status ? "exit status " + StatusText(*status) + ": " : "") + files::Read(err).value_or(""));
    return expected;
  }
  std::error_code error;
  for (fs::directory_iterator it(out, error), end; !error && it != end; it.increment(error)) {
    const std::string name = files::TextOf(it->path().filename());
    if (EndsWith(name, ".txt")) expected.files[name.substr(0, name.size() - 4)] = files::Read(it->path()).value_or("");
  }
  LogReader lines(log);
  lines.Poll();
  for (const LogLine& line : lines.Lines()) {
    if (line.problem.empty()) expected.lines[NameOfLine(line)] = line;
  }
  std::set<std::string> names;
  for (const auto& [name, holders] : holders_) names.insert(name);
  std::set<std::string> written;
  for (const auto& [name, bytes] : expected.files) written.insert(name);
  // Data and the week must agree on which data files the tree gives. If not, the fault names what
  // is in one set only, and the result still counts as valid, so the destination is judged all the
  // same.
  if (names != written) {
    std::string detail = "the week holds " + std::to_string(names.size()) + " names, data wrote " +
                         std::to_string(written.size()) + ":";
    for (const std::string& name : names) {
      if (written.count(name) == 0) detail += " " + name + " (not written)";
    }
    for (const std::string& name : written) {
      if (names.count(name) == 0) detail += " " + name + " (not the week's)";
    }
    Fail("the week's own record of the tree and data disagree", detail);
  }
  expected.valid = true;
  // Keeps just the newest output folder; the logs and error texts beside it stay. At the first
  // judgement there is no folder 0, and the error is ignored.
  fs::remove_all(judged_ / std::to_string(judgements_ - 1), error);
  return expected;
}

// Tells the first thing in which the destination or the watcher's log falls short of what data
// gives, or nothing if they agree. Quiesce uses it to see when the watcher has caught up. Files
// that data did not write are left to Judge.
std::string Week::Difference(const Expected& expected) const {
  for (const auto& [name, bytes] : expected.files) {
    const std::optional<std::string> held = files::Read(DestFile(name));
    if (!held) return name + ".txt is not in the destination";
    if (*held != bytes) return name + ".txt differs from what data writes";
    const LogLine* last = LastLineFor(name);
    const auto want = expected.lines.find(name);
    if (last == nullptr) return "no log line for " + name + ".txt";
    if (want == expected.lines.end()) return "data gave no log line for " + name + ".txt";
    // The last line must agree with data's line and also with the bytes on the disk, so a hash
    // that both logs give wrongly in the same way is still found.
    if (last->outcome != want->second.outcome || last->report_sha256 != want->second.report_sha256 ||
        last->data_sha256 != want->second.data_sha256 || last->data_sha256 != common::Sha256Hex(*held)) {
      return "the last log line for " + name + ".txt, " + Where(*last) + ", says " + Summary(*last) + "; data says " +
             Summary(want->second);
    }
  }
  return {};
}

// Gives the watcher time to bring the destination in line with the tree. Agreement alone is not
// enough: it must still hold after a further pause in which neither the log nor standard error
// grew. Running out of time is no fault here; Judge tells what still differs.
Expected Week::Quiesce() {
  Expected expected = RunData();
  if (!expected.valid || !watcher_) return expected;
  // A failed report is tried again after a pause that doubles from a
  // second; no step keeps reports failing long enough for it to pass 16 s.
  const auto until = std::chrono::steady_clock::now() + milliseconds(Patient(30000 + 3 * settings_.settle_ms));
  for (;;) {
    Pause(milliseconds(250));
    PollLog();
    if (Difference(expected).empty()) {
      // Still, too: nothing more comes for a while.
      const std::size_t lines = log_reader_.Lines().size();
      const std::size_t errs = err_lines_.size();
      Pause(milliseconds(settings_.settle_ms + Patient(1500)));
      PollLog();
      if (lines == log_reader_.Lines().size() && errs == err_lines_.size() && Difference(expected).empty()) break;
      continue;
    }
    if (std::chrono::steady_clock::now() > until) break;
  }
  return expected;
}

// Makes the same comparisons as Difference, but tells every data file that is off and not just the
// first. Only files that are missing or have wrong bytes go into `wrong`; a log line that
// disagrees is a fault but needs no new conversion.
void Week::Judge(const Expected& expected) {
  if (!expected.valid) return;
  PollLog();
  std::vector<std::string> wrong;
  for (const auto& [name, bytes] : expected.files) {
    const std::optional<std::string> held = files::Read(DestFile(name));
    const LogLine* last = LastLineFor(name);
    const std::string origin =
        last == nullptr ? "; no log line names it" : "; its last log line, " + Where(*last) + ", says " + Summary(*last);
    const auto want = expected.lines.find(name);
    const std::string wanted = want == expected.lines.end() ? "" : "; data says " + Summary(want->second);
    if (!held) {
      Fail("a data file of the tree is not in the destination", name + ".txt" + origin + wanted);
      wrong.push_back(name);
      continue;
    }
    if (*held != bytes) {
      Fail("a data file in the destination differs from what data writes", name + ".txt" + origin + wanted);
      wrong.push_back(name);
      continue;
    }
    if (last == nullptr || want == expected.lines.end()) {
      Fail("no log line for a data file", name + ".txt");
    } else if (last->outcome != want->second.outcome || last->report_sha256 != want->second.report_sha256 ||
               last->data_sha256 != want->second.data_sha256 || last->data_sha256 != common::Sha256Hex(*held)) {
      Fail("the last log line for a data file is not what data logs", name + ".txt" + origin + wanted);
    }
  }
  std::error_code error;
  for (fs::directory_iterator it(dest_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = files::TextOf(it->path().filename());
    if (IsTemporaryName(name)) continue;  // told by CheckNoTemporaryFiles
    // Names of reports that have left the tree are accepted, since their data files may stay in
    // the destination.
    if (!EndsWith(name, ".txt") || names_ever_.count(name.substr(0, name.size() - 4)) == 0) {
      Fail("a file in the destination that no report wrote", name);
    }
  }
  CheckBudget();
  // Verify reads the log and the destination together, so it is run when no watcher writes to
  // them, and not when wrong files are known already, which would be told a second time.
  if (wrong.empty() && !watcher_) CheckVerifies(expected);
  for (const std::string& name : wrong) {
    if (const std::optional<std::string> rel = PathLast(name)) {
      // Touched even if the log names the right report hash, because here the file itself was
      // wrong. Left alone, the same file could be counted as a new fault at each later judgement.
      HealOne(*rel, "its data file was wrong when judged", true);
    }
  }
}

void Week::CheckVerifies(const Expected& expected) {
  // The record a reviewer checks: every file of the log, oldest first, its
  // chain whole and every data file it names as written there with its
  // bytes, and none in the destination that it does not name. Data files
  // whose reports left the tree may be gone with an emptied destination.
  std::vector<std::string> args = {"verify", "--json", "--dest", dest_text_};
  std::error_code error;
  // Rising numbers give the files from the oldest on, and the log in use comes last; the chain
  // runs through them in that order.
  for (int rotation = 1; rotation <= rotations_; ++rotation) {
    const std::string rotated = log_text_ + "." + std::to_string(rotation);
    if (fs::exists(files::PathOf(rotated), error)) args.push_back(rotated);
  }
  if (fs::exists(log_, error)) args.push_back(log_text_);
  // Four arguments are the command, --json, --dest and the destination: no log was found, so there
  // is nothing to verify.
  if (args.size() == 4) return;
  const fs::path output = judged_ / (std::to_string(judgements_) + ".verify");
  std::string problem;
  const std::unique_ptr<ChildProcess> verify = ChildProcess::Start(settings_.program, args, output, problem);
  // -1 stands for a program that did not start or did not end in time, so both fall under the test
  // below.
  const long long status = verify ? verify->Wait(milliseconds(Patient(120000))).value_or(-1) : -1;
  const std::string text = files::Read(output).value_or("");
  if (status < 0 || status > 1) {
    Fail("verify did not run to its end", problem + "exit status " + StatusText(status) + ": " + text);
    return;
  }
  // Stays false until a summary says otherwise, so output without any summary is a fault too.
  bool intact = false;
  for (std::size_t start = 0; start < text.size();) {
    // Without a further line end, find gives the largest value and min cuts it to the end of the
    // text, so a last line without a line end is read as well. What is not JSON is passed over
    // without an exception.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const nlohmann::json line = nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
    start = end + 1;
    if (line.is_discarded()) continue;
    if (line.contains("summary")) intact = line["summary"].value("chain", "") == "intact";
    if (!line.contains("finding") || !line.value("fails", false)) continue;
    const std::string path = line.value("path", "");
    const std::string name = files::TextOf(files::PathOf(files::Native(path)).stem());
    if (line.value("finding", "") == "missing" && expected.files.count(name) == 0) continue;
    Fail("verify does not pass the watcher's log", line.value("message", line.dump()));
  }
  if (!intact) Fail("verify does not find the log's chain intact", text);
}

// Checks the log lines of one run, from `from` up to but not including `to`: first each line by
// itself and against the record of the tree, then against the line before it for the same report.
// `previous` starts empty, so lines are not compared across a restart, where converting again can
// be right.
void Week::CheckRun(std::size_t from, std::size_t to) {
  const std::vector<LogLine>& lines = log_reader_.Lines();
  std::map<std::string, std::size_t> previous;  // report -> its line before, in this run
  bool polled_seen = false;
  // A line is written a while after its data file got its name: the group
  // it was named with waits up to a second.
  const long long named_before = Patient(2000);
  const auto any_between = [](const std::vector<long long>& events, long long from_ms, long long to_ms) {
    // The earlier time is left out and the later one included. For an earlier line at 10000 and a
    // patience of 1, lost_between starts at 8000, since the data file may have been lost before
    // its line was written.
    return std::any_of(events.begin(), events.end(), [&](long long at) { return at > from_ms && at <= to_ms; });
  };
  // Whether the data file may have been lost, or the report forgotten and
  // met again, between two conversions.
  const auto lost_between = [&](long long from_ms, long long to_ms, const std::string& rel) {
    const auto moves = moved_at_.find(rel);
    return any_between(dest_events_, from_ms - named_before, to_ms) ||
           (moves != moved_at_.end() && any_between(moves->second, from_ms - named_before, to_ms));
  };
  for (std::size_t i = from; i < to; ++i) {
    const LogLine& line = lines[i];
    if (!line.problem.empty()) {
      Fail("a log line that is not a log line", Where(line) + ": " + line.problem + ": " + line.text.substr(0, 300));
      continue;
    }
    if (line.outcome != "written" && line.notices.empty()) {
      Fail("a log line without notices for a report not written", Where(line) + ": " + line.text);
    }
    const std::set<std::string> distinct(line.notices.begin(), line.notices.end());
    if (distinct.size() != line.notices.size()) {
      Fail("a log line gives a notice more than once", Where(line) + ": " + std::to_string(line.notices.size()) +
                                                          " notices, " + std::to_string(distinct.size()) + " distinct");
    }
    // A polled run must say "polled" on every line. Otherwise both words pass here, and after the
    // loop "polled" is a fault if the watcher did not say that notices had failed.
    if (settings_.polled ? line.watched != "polled" : line.watched != "by notice" && line.watched != "polled") {
      Fail("a log line says how its folder was watched wrongly", Where(line) + ": \"" + line.watched + "\"");
    }
    polled_seen = polled_seen || line.watched == "polled";
    const std::string rel = Relative(line.report_path);
    if (rel.empty()) {
      Fail("a log line names a report outside the tree", Where(line) + ": " + line.report_path);
      continue;
    }
    if (Converted(line)) {
      if (NameOfPath(line.data_path) != DataNameOf(rel) + ".txt" ||
          line.data_path.rfind(dest_text_, 0) != 0) {
        Fail("a log line names a data file other than its report's", Where(line) + ": " + line.data_path);
      }
      // The bytes converted were the report's, whole and settled.
      static const std::vector<Version> kNone;
      const auto versions = versions_.find(rel);
      bool held = false;
      bool settled = false;
      for (const Version& version : versions == versions_.end() ? kNone : versions->second) {
        // The same bytes may have stood more than once; it is enough that one of those times was
        // long enough. With a settle time of 1000 ms that means 800 ms. A version still standing
        // is measured up to now.
        if (version.sha256 != line.report_sha256) continue;
        held = true;
        const long long lived = (version.end == kNever ? Now() : version.end) - version.start;
        settled = settled || static_cast<double>(lived) >= kSettledShare * settings_.settle_ms;
      }
      if (!held) {
        Fail("a log line holds the hash of bytes the report never held whole", Where(line) + ": " + rel + " " +
                                                                                  line.report_sha256.substr(0, 12));
      } else if (!settled) {
        Fail("a report was converted before it had settled", Where(line) + ": " + rel + " " +
                                                               line.report_sha256.substr(0, 12));
      }
    }
    const auto before = previous.find(line.report_path);
    if (before != previous.end()) {
      const LogLine& earlier = lines[before->second];
      if (earlier.outcome == line.outcome && earlier.report_sha256 == line.report_sha256 &&
          Reason(earlier.notices) == Reason(line.notices)) {
        // Two equal lines in a row are judged by their sort: a repeated failure needs an event
        // that may have changed its reason, a repeated conversion one that may have lost the data
        // file. A touched report has a new modification time and is no repeat.
        if (!Converted(line)) {
          if (!any_between(reason_events_, earlier.time_ms, line.time_ms)) {
            Fail("a failure was logged again for the same reason", Where(earlier) + " and " + Where(line) + ": " +
                                                                      line.outcome + ": " + Reason(line.notices));
          }
        } else if (earlier.report_mtime == line.report_mtime && earlier.report_size == line.report_size &&
                   !lost_between(earlier.time_ms, line.time_ms, rel)) {
          Fail("a report was converted twice for the same bytes", Where(earlier) + " and " + Where(line) + ": " + rel);
        }
      }
    }
    previous[line.report_path] = i;
  }
  if (!settings_.polled && polled_seen && !run_fell_back_) {
    Fail("a log line says polled where no line said that notices failed", "run " + std::to_string(run_));
  }
  if (rotated_at_ != 0) {
    bool later = false;
    for (std::size_t i = from; i < to; ++i) {
      // Lines up to a second after the rename may still have gone into the renamed file. The log
      // must exist again only if a later line came, as a watcher with nothing to say need not have
      // made it.
      if (lines[i].time_ms <= rotated_at_ + 1000) continue;
      later = true;
      if (log_reader_.FileOf(lines[i]) != log_) {
        Fail("lines went on into the log after it was renamed", Where(lines[i]));
        break;
      }
    }
    std::error_code error;
    if (later && !fs::exists(log_, error)) Fail("the log was not made again after it was renamed", log_text_);
  }
}

void Week::CheckGoneWindows() {
  // One line for a destination that went away, whatever was in flight;
  // lines printed late for it still count.
  const long long late = Patient(2000 + settings_.settle_ms);
  for (std::size_t i = 0; i < gone_.size(); ++i) {
    GoneWindow& window = gone_[i];
    if (window.checked) continue;
    window.checked = true;
    // A window from 10000 to 20000 with a settle time of 1000 ms and a patience of 1 takes in
    // lines up to 23000, or up to 22000 if the destination went away again then, so that line
    // counts for the next window.
    long long to = window.to == kNever ? Now() : window.to + late;
    if (i + 1 < gone_.size()) to = std::min(to, gone_[i + 1].from);
    std::size_t told = 0;
    std::string first;
    for (const ErrLine& line : err_lines_) {
      if (line.time < window.from || line.time > to || !StartsWith(line.text, "FileError") ||
          line.text.find(dest_text_) == std::string::npos) {
        continue;
      }
      if (told++ == 0) first = line.text;
    }
    // No line at all is not a fault here: RemakeDest decides whether one was due and tells if it
    // is missing.
    if (told > 1) {
      Fail("the destination's going away was said more than once",
           std::to_string(told) + " lines, the first: " + first);
    }
  }
}

void Week::CheckBudget() {
  // Each step may give a few lines, and a start or a destination made again
  // a line for every report once more; the rescans may say twice each that
  // notices failed and are back. The same bound holds for the log.
  const long long rescans = (running_ms_ + (watcher_ ? Now() - run_started_ : 0)) / (settings_.rescan_s * 1000LL) + 1;
  // The bound is for the whole week, as neither list is emptied between runs. With 150 s of
  // running and a rescan every 60 s, `rescans` is 2 + 1 = 3; a budget of 40 and 2 touched reports
  // then allow 40 + 6 + 6 = 52 lines.
  const long long bound = budget_ + 3LL * touched_ + 2 * rescans;
  const long long errs = static_cast<long long>(err_lines_.size());
  const long long lines = static_cast<long long>(log_reader_.Lines().size());
  if (errs > bound) {
    Fail("standard error gave more lines than the steps may give",
         std::to_string(errs) + " lines for a bound of " + std::to_string(bound));
  }
  if (lines > bound) {
    Fail("the log got more lines than the steps may give",
         std::to_string(lines) + " lines for a bound of " + std::to_string(bound));
  }
}

// Looks through the folder and what lies below it. A folder that is not there gives an error and
// no entries, so a destination removed by a step is no fault.
void Week::CheckNoTemporaryFiles(const fs::path& folder) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (IsTemporaryName(files::TextOf(it->path().filename()))) {
      Fail("a temporary file was left", files::TextOf(it->path()) + " after run " + std::to_string(run_));
    }
  }
}

// Looks at one report for each data file name, the last by path, because that is the one whose
// bytes the data file should come from. The log is polled first, so that HealOne compares with the
// newest lines.
void Week::Heal() {
  PollLog();
  for (const auto& [name, holders] : holders_) {
    HealOne(*holders.rbegin(), "stopped in flight: its data file is newer but was written from other bytes");
  }
}

void Week::HealOne(const std::string& rel, const std::string& why, bool always) {
  // At a start a report whose data file is newer counts as converted. A stop
  // in flight may leave a data file newer than its report but written from
  // other bytes (the report's earlier version, read just before it
  // changed); the restart rule then keeps it, as documented. Touched, the
  // report is converted again.
  const std::string name = DataNameOf(rel);
  const std::optional<fs::file_time_type> data = files::ModifiedTime(DestFile(name));
  const std::optional<fs::file_time_type> report = files::ModifiedTime(TreePath(rel));
  // If one of the files is missing or the data file is not newer, the report does not count as
  // converted and needs no touch.
  if (!data || !report || *data <= *report) return;
  const LogLine* last = LastLineFor(name);
  const auto present = present_.find(rel);
  // The last line names the bytes the report holds now, so the data file was written from them.
  // Judge passes `always` where the data file is known to be wrong despite such a line.
  if (!always && last != nullptr && present != present_.end() && last->report_sha256 == present->second) return;
  if (files::Touch(TreePath(rel)).empty()) {
    // Counted only when the touch worked, since each one raises the bound in CheckBudget by 3
    // lines.
    ++touched_;
    Note("touched " + rel + ": " + why);
  }
}

// -- Telling -----------------------------------------------------------------------

void Week::Fail(const std::string& what, const std::string& detail) {
  auto [entry, added] = failures_.try_emplace(what, 0, detail);
  if (added) kinds_.push_back(what);
  if (++entry->second.first <= kShownPerKind) {
    std::cout << "week: FAULT at step #" << step_ << ": " << what << ": " << detail << "\n" << std::flush;
    events_ << "  FAULT: " << what << ": " << detail << "\n" << std::flush;
  }
}

void Week::Note(const std::string& text) { events_ << "  " << text << "\n" << std::flush; }

// Carries out the plan step by step and returns 0 only if no fault was counted and no step had to
// be given up. A week that cannot begin returns 1 like one that failed.
int Week::Run() {
  if (const std::string problem = Prepare(); !problem.empty()) {
    std::cout << "week: cannot begin: " << problem << "\n";
    return 1;
  }
  std::cout << "week: seed " << settings_.seed << ", " << settings_.length_ms / 1000 << " s "
            << (settings_.polled ? "polled" : "by notice") << ", " << planner_.Jobs() << " jobs, settle "
            << SecondsText(settings_.settle_ms) << " s; in " << files::TextOf(work_) << "\n"
            << "week: replay: " << settings_.replay << "\n"
            << std::flush;
  const auto began = std::chrono::steady_clock::now();
  bool ended_early = false;
  while (const std::optional<Step> step = planner_.Next()) {
    step_ = step->number;
    // Written out before the step begins, so the last line of the events names the step in
    // progress if the week itself is cut off. The budget is raised before it too, as the watcher
    // may react, and be judged, within the step.
    events_ << Describe(*step) << "\n" << std::flush;
    budget_ += step->budget;
    Pause(milliseconds(step->gap_ms));
    if (const std::string problem = Execute(*step); !problem.empty()) {
      Fail("the week could not carry out a step", Describe(*step) + ": " + problem);
      ended_early = true;
      break;
    }
  }
  // A watcher that outlived the plan is stopped without a comparison against data, but its last
  // run is still checked, and faults found there still decide the result below.
  if (watcher_) StopWatcher();
  if (!filler_.empty()) files::RemoveAll(filler_);
  const long long seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
  std::cout << "week: " << step_ << " steps in " << seconds << " s; the watcher started " << starts_ << " times, "
            << judgements_ << " judgements against data, " << touched_ << " reports touched; standard error "
            << err_lines_.size() << " lines, the log " << log_reader_.Lines().size() << " lines, for a bound of "
            << budget_ + 3LL * touched_ << " and 2 per rescan\n";
  if (failures_.empty() && !ended_early) {
    std::cout << "week: passed (seed " << settings_.seed << ")\n";
    // Closed before the folder is removed, because Windows does not delete a file that is open
    // here.
    events_.close();
    if (!settings_.keep && made_work_) {
      std::error_code error;
      fs::remove_all(work_, error);
    }
    return 0;
  }
  int total = 0;
  for (const auto& [what, entry] : failures_) total += entry.first;
  std::cout << "week: FAILED (seed " << settings_.seed << "): " << total << " faults of " << kinds_.size()
            << " kinds:\n";
  for (const std::string& what : kinds_) {
    std::cout << "  " << failures_[what].first << " x " << what << "; the first: " << failures_[what].second << "\n";
  }
  std::error_code error;
  if (!filler_.empty() && settings_.small_fs.empty()) {
    // The small file system goes away with the week: its destination is
    // kept beside the events.
    fs::copy(dest_, work_ / "destination-at-end", fs::copy_options::recursive, error);
  }
  std::cout << "week: the events are in " << files::TextOf(work_ / "events.txt") << ", the watcher's output in "
            << files::TextOf(runs_) << "\n"
            << "week: replay: " << settings_.replay << "\n";
  return 1;
}

}  // namespace

// A Week serves for one run: its record, counters and folders are not reset.
int RunWeek(const RunSettings& settings) {
  Week week(settings);
  return week.Run();
}

}  // namespace week
