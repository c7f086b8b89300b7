/*
 * Checks a conversion log against itself and against the files on disk, giving each finding to the
 * caller as it is made and the totals at the end. Open comes first, then Run. Run has ReadLogs
 * pass the lines of all logs through one Chain and fill the table with the latest line for each
 * data file; CheckDestination and CheckFiles then work from that table, so they cannot come before
 * it. Findings go through State::Emit, which keeps the counts and the failed flag. Worker threads
 * only hash and record states; the calling thread does the telling.
 */
#include "verify/verify.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <thread>
#include <unordered_map>

#include "common/files/native_path.h"
#include "common/files/path_text.h"
#include "common/files/raw_file.h"
#include "verify/chain.h"
#include "verify/data_file_table.h"
#include "verify/log_file.h"

namespace verify {

namespace {

// A file of the log none of whose first lines is the log's is not a log.
constexpr std::size_t kFirstLines = 10;

// One is kept per data file, so it is a single byte. kUnknown is the starting value and stays
// where nothing was compared; such entries are neither counted nor told.
enum class FileState : std::uint8_t { kSame, kChanged, kMissing, kUnreadable, kUnknown };

// The SHA-256 of the file `path`, read while others may write it.
FileState HashFile(const std::string& path, const Digest& expected, std::vector<char>& buffer, Digest& now,
                   std::string& reason) {
  const int fd = common::raw_file::OpenForReadingShared(path);
  if (fd == common::raw_file::kInvalid) {
    // The error is asked for straight after the failed open, before another call can replace it.
    if (common::raw_file::LastErrorIsMissing()) return FileState::kMissing;
    reason = common::raw_file::LastErrorText();
    return FileState::kUnreadable;
  }
  common::Sha256 hash;
  long long got = 0;
  while ((got = common::raw_file::Read(fd, buffer.data(), buffer.size())) > 0) {
    hash.Update(reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<std::size_t>(got));
  }
  // The reason is taken before Close, which may change the last error. `now` is set only after the
  // whole file was read.
  if (got < 0) reason = common::raw_file::LastErrorText();
  common::raw_file::Close(fd);
  if (got < 0) return FileState::kUnreadable;
  now = hash.Finish();
  return now == expected ? FileState::kSame : FileState::kChanged;
}

// A name needs something before the ending: "a.TXT" passes, ".txt" alone does not.
bool EndsInTxt(std::string_view name) {
  return name.size() > 4 && common::AsciiLower(name.substr(name.size() - 4)) == ".txt";
}

}  // namespace

// What the steps of one Run share. A log's index in `logs` is the same as in options.logs, in
// Place::log and in the top 16 bits of an entry's `where`, so no element may be left out or moved.
// After ReadLogs nothing is put into the table, which lets the worker threads read it without a
// lock.
struct Verification::State {
  Options options;
  std::vector<std::unique_ptr<LogFile>> logs;
  DataFileTable table;
  Summary summary;
  std::function<void(const Finding&)> emit;

  void Emit(const Finding& finding);
  void ReadLogs();
  void ReadLog(std::size_t log, Chain& chain);
  void CheckDestination();
  void CheckFiles();
  // The line of `entry` read again, for what the table does not keep.
  bool LineOf(const DataFileTable::Entry& entry, common::JsonDocument& document, LogLine& line) const;
};

Verification::Verification(Options options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
}

// Defined here because the owning pointer can delete State only where State is a complete type.
Verification::~Verification() = default;

std::vector<Verification::OpenProblem> Verification::Open() {
  std::vector<OpenProblem> problems;
  for (std::size_t log = 0; log < state_->options.logs.size(); ++log) {
    auto file = std::make_unique<LogFile>();
    std::string reason;
    // A file that did not open keeps its place in `logs`, so the indexes still match. It has no
    // buffer to read into, though, so Run is for when Open returned no problems.
    if (!file->Open(state_->options.logs[log], reason)) problems.push_back({log, reason});
    state_->logs.push_back(std::move(file));
  }
  return problems;
}

// Called from one thread only, as the counts have no lock. A kUnreadable may also be about the
// destination folder and is then counted with the data files.
void Verification::State::Emit(const Finding& finding) {
  if (Fails(finding.kind)) summary.failed = true;
  switch (finding.kind) {
    case FindingKind::kCutShort: ++summary.cut_short; break;
    case FindingKind::kNotJson:
    case FindingKind::kNotOurs:
    case FindingKind::kTooLong: ++summary.not_log_lines; break;
    case FindingKind::kChanged: ++summary.changed; break;
    case FindingKind::kMissing: ++summary.missing; break;
    case FindingKind::kUnreadable: ++summary.unreadable; break;
    case FindingKind::kReportChanged: ++summary.reports_changed; break;
    case FindingKind::kReportMissing: ++summary.reports_missing; break;
    case FindingKind::kReportUnreadable: ++summary.reports_unreadable; break;
    default: break;
  }
  emit(finding);
}

void Verification::State::ReadLog(std::size_t log, Chain& chain) {
  LogFile& file = *logs[log];
  common::JsonDocument document;
  LogLine facts;
  // The first lines wait until one of them is the log's.
  struct Held {
    Place at;
    Digest sha256;
    bool ended;
    LineVerdict verdict;
  };
  std::vector<Held> held;
  const auto cut = [](const Held& h) { return h.verdict.kind == LineKind::kCutShort; };
  bool ours_seen = false;  // then the lines go to the chain as they come
  const auto release = [&] {
    for (const Held& earlier : held) chain.Add(earlier.at, earlier.sha256, earlier.ended, earlier.verdict, nullptr);
    // Held lines are counted here, so a file that is not a log adds nothing to summary.lines.
    summary.lines += held.size();
    held.clear();
    ours_seen = true;
  };
  // Where a file that is not a log shows it: its first line that is neither
  // the log's nor cut short.
  std::optional<Held> not_a_log;
  LogFile::Line line;
  std::string reason;
  while (file.Next(line, reason)) {
    const Place at{log, line.number};
    LineVerdict verdict{LineKind::kTooLong, "longer than any line of the log"};
    if (line.kept) verdict = ReadLogLine(line.bytes, document, facts);
    const bool ours = verdict.kind == LineKind::kOurs;
    if (!ours_seen && !ours) {
      held.push_back({at, line.sha256, line.ended, verdict});
      if (held.size() < kFirstLines) continue;
      const auto wrong = std::find_if_not(held.begin(), held.end(), cut);
      if (wrong != held.end()) {
        not_a_log = *wrong;
        break;
      }
      // The current line is among those released, hence the `continue`: going on would add it to
      // the chain twice.
      release();  // only lines cut short: the first writes of a log
      continue;
    }
    // The held lines came earlier in the file, so they must reach the chain before this one.
    if (!ours_seen) release();
    if (ours && facts.has_data_file) {
      table.Put(facts.data_file_path, facts.data_file_sha256, DataFileTable::Where(log, line.offset), line.number);
    }
    // `facts` is overwritten by the next line, so the pointer holds good only for this call.
    chain.Add(at, line.sha256, line.ended, verdict, ours ? &facts : nullptr);
    ++summary.lines;
  }
  // The file ended, or a read failed, before ten lines were held; the same test decides on the few
  // there are.
  if (!not_a_log && !held.empty()) {
    const auto wrong = std::find_if_not(held.begin(), held.end(), cut);
    if (wrong != held.end()) {
      not_a_log = *wrong;
    } else {
      release();
    }
  }
  if (not_a_log) {
    const LineKind kind = not_a_log->verdict.kind;
    std::string what = kind == LineKind::kNotOurs   ? "is JSON but not a line of the log: "
                       : kind == LineKind::kNotJson ? "is not JSON: "
                                                    : "is ";
    what += not_a_log->verdict.why;
    chain.Tell(Finding(FindingKind::kNotALog, {log, 0}).Other(not_a_log->at).Detail(what));
  }
  if (!reason.empty()) {
    chain.Tell(Finding(FindingKind::kLogUnreadable, {log, 0}).Detail(reason));
  } else if (!ours_seen && !not_a_log) {
    // No line was read at all: lines that were merely cut short have been released by now, which
    // set ours_seen.
    chain.Tell(Finding(FindingKind::kLogEmpty, {log, 0}));
  }
  chain.EndOfFile();
}

// One chain runs through all the files in the order given, so a "prev" can be followed from one
// file into the next. Its results are taken only after Finish.
void Verification::State::ReadLogs() {
  Chain chain([this](const Finding& finding) { Emit(finding); }, options.head);
  for (std::size_t log = 0; log < logs.size(); ++log) ReadLog(log, chain);
  chain.Finish();
  summary.chain_intact = chain.Intact();
  summary.unchained = chain.Unchained();
  summary.head = chain.Head();
  summary.head_at = chain.HeadAt();
}

void Verification::State::CheckDestination() {
  const std::string& destination = options.destination;
  // The log's folders that are this one, however named.
  std::vector<std::uint32_t> folders;
  for (std::size_t id = 0; id < table.Folders().size(); ++id) {
    // Asks the system whether two paths are the same folder, as the log may have named it
    // differently, through a link for example. Several ids may match, and a file is accounted for
    // if any of them has its name.
    if (common::raw_file::SameFile(table.Folders()[id], destination)) folders.push_back(static_cast<std::uint32_t>(id));
  }
  std::vector<std::string> names;
  std::error_code error;
  // The error_code forms report a failure through `error` rather than by an exception, and a
  // failure ends the loop.
  for (std::filesystem::directory_iterator it(common::SystemFsPath(destination), error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    std::string name = common::FromPath(it->path().filename());
    if (!EndsInTxt(name)) continue;
    const bool named = std::any_of(folders.begin(), folders.end(), [&](std::uint32_t id) {
      return table.Find(id, name).has_value();
    });
    if (!named) names.push_back(std::move(name));
  }
  // A listing that broke off says nothing sure about the rest, so the names gathered are dropped
  // and summary.unaccounted stays empty, which is different from 0.
  if (error) {
    Emit(Finding(FindingKind::kUnreadable, {}).Detail(common::raw_file::ErrorCodeText(error)).Path(destination));
    return;
  }
  // A directory is listed in no particular order; sorting makes the findings come out alike from
  // run to run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    Emit(Finding(FindingKind::kUnaccounted, {}).Path(common::JoinPath(destination, name)));
  }
  summary.unaccounted = names.size();
}

// The line is parsed anew, since the log may have changed since it was first read; `line` is to be
// used only after true. Worker threads call this at the same time, each with its own `document`
// and `line`.
bool Verification::State::LineOf(const DataFileTable::Entry& entry, common::JsonDocument& document,
                                 LogLine& line) const {
  std::string bytes;
  return logs[DataFileTable::LogOf(entry.where)]->LineAt(DataFileTable::OffsetOf(entry.where), bytes) &&
         ReadLogLine(bytes, document, line).kind == LineKind::kOurs;
}

// Hashes in parallel first and tells afterwards, so the findings come in the order of the record
// whichever thread finishes first. Reports are reached through the same entries: one named by
// several data files is hashed for each of them.
void Verification::State::CheckFiles() {
  const std::size_t count = table.Size();
  // In the order of their lines in the record.
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  // `where` has the log in its top bits, so one comparison sorts by log and then by offset: offset
  // 0 of log 1 is 2^48 and comes after offset 900 of log 0, which is 900.
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return table.At(a).where < table.At(b).where; });
  std::vector<FileState> data(count, FileState::kUnknown);
  std::vector<FileState> reports(options.reports ? count : 0, FileState::kUnknown);
  struct Odd {  // what a file that is not as logged tells
    Digest now{};
    std::string reason;
  };
  // Guards the two maps, where an insertion can move things other threads use. The state vectors
  // need no lock: their size is fixed and each element is written by one thread.
  std::mutex odd_mutex;
  std::unordered_map<std::size_t, Odd> odd_data;
  std::unordered_map<std::size_t, Odd> odd_reports;

  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    std::vector<char> buffer(1 << 16);
    common::JsonDocument document;
    LogLine line;
    // Each thread takes the next position not yet taken. With three files the threads get 0, 1 and
    // 2 between them, and whoever gets 3 or more stops.
    for (std::size_t k = next++; k < count; k = next++) {
      const std::size_t index = order[k];
      const DataFileTable::Entry& entry = table.At(index);
      Odd odd;
      data[index] = HashFile(table.PathOf(entry), entry.sha256, buffer, odd.now, odd.reason);
      if (data[index] != FileState::kSame) {
        std::lock_guard lock(odd_mutex);
        odd_data[index] = odd;
      }
      if (!options.reports) continue;
      if (!LineOf(entry, document, line) || !line.report_sha256) continue;
      // Cleared because HashFile leaves `now` or `reason` untouched on some paths, and the data
      // file's would pass for the report's.
      odd = {};
      reports[index] = HashFile(line.report_path, *line.report_sha256, buffer, odd.now, odd.reason);
      if (reports[index] != FileState::kSame) {
        std::lock_guard lock(odd_mutex);
        odd_reports[index] = odd;
      }
    }
  };
  // The calling thread works too, hence the - 1: 8 jobs and 3 files give 2 helpers. Both values
  // are raised to at least 1, so 0 jobs or 0 files give 0 and the unsigned subtraction cannot wrap
  // round.
  const std::size_t helpers = std::min<std::size_t>(std::max(options.jobs, 1u), std::max<std::size_t>(count, 1)) - 1;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
  work();
  // From here on no worker runs, so the states and the maps are read without the lock.
  for (std::thread& thread : threads) thread.join();

  common::JsonDocument document;
  LogLine line;
  // A finding about the entry's line: where it is and what it says.
  const auto about = [&](std::size_t index, FindingKind kind, const Odd& odd, bool report) {
    const DataFileTable::Entry& entry = table.At(index);
    Finding finding(kind, {DataFileTable::LogOf(entry.where), entry.line});
    finding.detail = odd.reason;
    // The line has the path exactly as written there, while the table keeps a folder as the log
    // first named it; the table also has no time, so `converted` stays empty without the line.
    if (LineOf(entry, document, line)) {
      finding.converted = line.time;
      finding.path = report ? line.report_path : line.data_file_path;
      finding.sha256 = report ? line.report_sha256 : line.data_file_sha256;
    } else {
      finding.path = table.PathOf(entry);
      finding.sha256 = entry.sha256;
    }
    // Only a file read to its end has a hash to show; for the other kinds `now` is still all
    // zeros.
    if (kind == FindingKind::kChanged || kind == FindingKind::kReportChanged) finding.sha256_now = odd.now;
    return finding;
  };
  for (const std::uint32_t index : order) {
    switch (data[index]) {
      case FileState::kSame: ++summary.verified; break;
      case FileState::kChanged: Emit(about(index, FindingKind::kChanged, odd_data[index], false)); break;
      case FileState::kMissing: Emit(about(index, FindingKind::kMissing, odd_data[index], false)); break;
      case FileState::kUnreadable: Emit(about(index, FindingKind::kUnreadable, odd_data[index], false)); break;
      case FileState::kUnknown: break;
    }
  }
  if (!options.reports) return;
  // Gives the optional a value, so that no report verified (0) differs from reports not asked for
  // (empty).
  summary.reports_verified = 0;
  for (const std::uint32_t index : order) {
    switch (reports[index]) {
      case FileState::kSame: ++*summary.reports_verified; break;
      case FileState::kChanged: Emit(about(index, FindingKind::kReportChanged, odd_reports[index], true)); break;
      case FileState::kMissing: Emit(about(index, FindingKind::kReportMissing, odd_reports[index], true)); break;
      case FileState::kUnreadable: Emit(about(index, FindingKind::kReportUnreadable, odd_reports[index], true)); break;
      case FileState::kUnknown: break;
    }
  }
}

// The summary starts afresh, and ReadLogs goes first because both checks after it look into the
// table. Without a destination summary.unaccounted stays empty, and without options.files no data
// file or report is opened.
Summary Verification::Run(const std::function<void(const Finding&)>& emit) {
  State& state = *state_;
  state.emit = emit;
  state.summary = {};
  state.ReadLogs();
  if (!state.options.destination.empty()) state.CheckDestination();
  if (state.options.files) state.CheckFiles();
  return state.summary;
}

// A kind not listed here fails the verification, so a new one that is merely told has to be added
// to the list.
bool Fails(FindingKind kind) {
  switch (kind) {
    case FindingKind::kLogEmpty:
    case FindingKind::kUnchained:
    case FindingKind::kOwnChain:
    case FindingKind::kHeadFound: return false;
    default: return true;
  }
}

}  // namespace verify
