// Converts reports on several threads while everything the user sees stays
// exactly as a one-by-one conversion gives it: message lines and progress in
// the order the reports were added, and of two reports writing the same data
// file, the later one's file is the one left, with a line that says so.
//
// Data files are written in groups: each is written without its name, one
// flush of the file system makes the whole group durable, then the files get
// their names in order and the folders holding the names are flushed. So a
// power cut at any moment leaves every data file whole (old, new, or absent
// where it was new), and a report counts as done only once its data file is
// on disk under its name. A group is named once it holds kGroupFiles files
// (fewer where the system lets a process hold few files open) or kGroupBytes
// bytes, once its oldest file waited kGroupAge, or when Finish
// asks; threads of their own flush and name the groups while the
// conversions go on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pipeline/conversion_log.h"
#include "pipeline/progress.h"
#include "pipeline/report_paths.h"
#include "common/files/full_path.h"
#include "common/files/raw_file.h"
#include "common/files/text_file_writer.h"
#include "data_conv/data_conv_record.h"
#include "data_conv/report_outcome.h"
#include "platform/console/console_backend.h"

namespace batch {

// The conversion threads a run may have.
inline constexpr unsigned kMaxJobs = 256;
inline constexpr std::size_t kGroupFiles = 512;
// Items queued beyond the groups in flight: what keeps the threads busy.
inline constexpr std::size_t kMaxQueuedAhead = 256;
inline constexpr std::size_t kGroupBytes = 32u << 20;
inline constexpr std::chrono::milliseconds kGroupAge{1000};

struct ConversionTotals {
  long long reports = 0;
  long long data_files_written = 0;
  long long reports_with_notices = 0;
  long long messages = 0;
};

// What became of one report, told once its data file is on disk (or its
// conversion failed), in order, before its lines are written out.
struct ReportResult {
  std::string path;       // as given
  std::string data_file;  // where its data file goes, as the lines name it
  data_conv::ReportOutcome outcome = data_conv::ReportOutcome::kFailed;
  // The message lines it gives, and how many; the handler may change both.
  std::string lines;
  long long messages = 0;
  // How the folder it lies in is watched ("by notice", "polled"), where the
  // handler tells: the conversion log keeps it.
  std::string watched;
  // It changed while it was read (each time it was read): nothing was
  // written, and the lines tell of it only where it was read again.
  bool changing = false;
};

struct PipelineOptions {
  // The data file a report wrote earlier in the run and now writes again
  // gets the line for a replaced data file too (a report given twice);
  // `watch`, which converts a changed report again, turns this off.
  bool tell_same_report = true;
  // When the destination folder itself goes away, one line says so and the
  // reports not begun are passed over (data); otherwise the reports go on
  // failing without a line each until it is back (watch).
  bool stop_when_destination_gone = true;
  // A report whose size or time changed while it was read is read once
  // more, and a line says so if it changed again (data); otherwise it is
  // handed back unconverted, with no line, to settle (watch).
  bool read_changing_again = true;
  // Whether ClaimOn is asked (--changed, watch): only then does the run
  // note, for each report added, the data file it takes.
  bool claims = true;
};

class ConversionPipeline {
 public:
  // `destination` ends in a separator; `workers` is at least 1. A stop is
  // asked for when `stop_requested` says so (by default, when the program
  // has a stop request): no report is begun after it, and the data files
  // that await their names are dropped, but for the one named in hand.
  ConversionPipeline(std::string destination, unsigned workers, std::ostream& err, Progress& progress,
                     PipelineOptions options = {}, std::function<bool()> stop_requested = {});
  ~ConversionPipeline();
  ConversionPipeline(const ConversionPipeline&) = delete;
  ConversionPipeline& operator=(const ConversionPipeline&) = delete;

  // The next report, in order, by its path as given.
  void AddReport(const std::string& path);
  // A folder that could not be searched: a "FileError" line in its place.
  void AddUnreadableFolder(const std::string& folder, const std::string& reason);
  // A notice of the run's own, a "Message" line in its place.
  void AddMessage(const std::string& text);
  // Waits until every report added is done, its data file on disk under its
  // name, and returns the counts so far. Reports may be added again
  // afterwards.
  ConversionTotals Finish();

  // Called with each report's result, on the thread that adds reports.
  void OnResult(std::function<void(ReportResult&)> handler) { on_result_ = std::move(handler); }

  // From now on each report gets its line in `log` (which must outlive the
  // pipeline's work) once its data file is on disk; a notice the log gives
  // is a "Message" line among the others.
  void LogTo(ConversionLog* log) { log_ = log; }

  // True once the destination folder went away during the run (and, for
  // watch, until it is back).
  bool DestinationGone() const;

  // The path without "." and ".." steps, from the root: data files are named
  // from it.
  std::string FullPath(const std::string& path) const { return full_paths_.Of(path); }
  // The destination folder, ending in a separator.
  const std::string& Destination() const { return destination_; }
  // The data file a report's conversion writes, as the message lines name it.
  std::string DataFileFor(const std::string& path) const;

  // Which report of this run last took the data file of the report at
  // `path`: none, that report itself, or another. A data file written in
  // this run (or being written) never makes another report up to date.
  enum class Claim : std::uint8_t { kNone, kSame, kOther };
  Claim ClaimOn(const std::string& path) const;
  // The reports at `paths` are gone: they give up their claims on their
  // data files, so that the report that writes one next replaces no data
  // file of theirs.
  void ForgetReports(const std::vector<std::string>& paths);
  // Forgets every claim, as a run begun anew has none.
  void ForgetClaims() { claims_.clear(); }

  // For tests: called on the naming thread after each data file got its
  // name or failed to, before the names are made durable. Set it before
  // the first report is added.
  void AfterEachNameForTest(std::function<void()> hook) { after_name_for_test_ = std::move(hook); }

 private:
  struct Item {
    std::uint64_t index = 0;
    bool is_report = true;
    std::string path;       // as given: the message lines name it so
    std::string full_path;  // absolute and normal: the data file is named from it
    std::string data_file;  // where its data file goes, as the messages name it
    // The data file, case folded: output names that differ only in case may
    // be one file, and such reports are converted one after the other.
    std::string output_key;
    bool done = false;
    bool passed_over = false;  // not converted: a stop, or the destination gone
    bool changing = false;     // changed while it was read: not converted
    std::optional<common::StagedFile> staged;  // written, awaiting its name
    data_conv::ReportOutcome outcome = data_conv::ReportOutcome::kFailed;
    std::string message_lines;
    long long messages = 0;
    // For the log: the report as read, when it was read whole, and the
    // data file's bytes, hashed.
    std::optional<common::raw_file::Attributes> report_read;
    std::string report_sha256;
    std::string data_sha256;
  };

  // A data file written in this run: from which report, under which name
  // (its output key, hashed) and when its status last changed (a file of
  // another program may get the identity once ours is gone).
  struct Written {
    ReportPaths::Id report = 0;
    std::uint32_t name = 0;
    long long changed = 0;
  };
  // A known file's identity, kept small: one entry per data file written.
  struct WrittenId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const WrittenId&) const = default;
  };
  // Cheap to compute again, so entries keep no copy of it (noexcept).
  struct WrittenIdHash {
    std::size_t operator()(const WrittenId& id) const noexcept {
      return std::hash<unsigned long long>()(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
    }
  };

  void Add(Item item);
  void Work();
  // Converts one report with the given record and backend, staging its data
  // file; no lock held.
  void Convert(data_conv::DataConvRecord& record, platform::ConsoleBackend& ui, std::ostringstream& lines,
               Item& item);
  // Puts a staged report into the open group; lock held.
  void AddToGroup(const Item& item);
  // Drops the staged data files of the items: done, passed over; lock held.
  void Drop(const std::vector<std::uint64_t>& indices);
  // Whether the open group should be named now; lock held.
  bool GroupDue() const;
  // The items of a group; lock held.
  std::vector<Item*> ItemsOf(const std::vector<std::uint64_t>& indices);
  // Two threads of their own, while the conversions go on: one seals the
  // open group when it is due and makes the groups durable, one after the
  // other, and then their names; the other names their data files, group
  // after group, in order.
  void FlushGroups();
  void NameGroups();
  // Flushes the folders that now hold a group's names (`folders`, one for
  // each item, empty where it was not named) but for those whose file
  // system was flushed whole after the names were given; no lock held.
  void FlushNames(const std::vector<Item*>& group, std::vector<std::string>& folders,
                  const std::vector<std::string>& flushed_already);
  // Names one staged data file, noting it as written by its report: the
  // folder now holding its name, or nothing when it failed.
  std::string Name(Item& item);
  // Whether the stop the pipeline was given, or else the program's, came.
  bool StopRequested() const;
  // Drops the data files written from the reports of `forgotten` from
  // written_from_; only the naming thread does this.
  void DropWritten(const std::vector<std::string>& forgotten);
  // Notes that the destination went away, with the one line that says so
  // in the item's place; true when it has.
  bool CheckDestination(Item& item);
  // Takes the finished items off the head of the queue; lock held.
  void TakeFinished(std::vector<Item>& finished);
  // Tells each finished item's result and writes its lines out; lock not
  // held (only the caller's thread does this).
  void Report(std::vector<Item>& finished);
  // The log's line for a report, and the notice it gives, if any, as a line.
  std::string Log(const Item& item, const ReportResult& result);
  // The item's place in the queue; lock held.
  Item& At(std::uint64_t index) { return items_[static_cast<std::size_t>(index - items_.front().index)]; }

  const std::string destination_;
  const PipelineOptions options_;
  const common::FullPaths full_paths_;
  const std::size_t group_files_;  // the files a group holds at most
  const std::size_t max_queued_;   // items added and not yet written out
  std::ostream& err_;
  Progress& progress_;
  ConversionTotals totals_;
  const std::function<bool()> stop_requested_;
  std::function<void(ReportResult&)> on_result_;
  ConversionLog* log_ = nullptr;
  std::function<void()> after_name_for_test_;

  // Which report each data file written in this run came from, by the
  // file's identity: a data file replaced is one this run wrote only when
  // the file it takes the place of is here, under the name and with the
  // status this run gave it. Touched by the one thread naming a group.
  std::unordered_map<WrittenId, Written, WrittenIdHash> written_from_;
  ReportPaths written_paths_;  // the reports of written_from_
  // The reports added in this run, by their data files' output keys, both
  // hashed: the one that took each last. Touched by the caller's thread.
  std::unordered_map<std::size_t, std::size_t> claims_;
  // Reports gone, with the index of the first item added after: the naming
  // thread drops their data files before it names that item; mutex_ held.
  std::deque<std::pair<std::uint64_t, std::vector<std::string>>> forgotten_;
  std::mutex destination_mutex_;
  std::atomic<bool> destination_gone_{false};
  bool destination_told_ = false;  // the line for it was given; destination_mutex_ held

  // Used with one worker only: everything happens on the caller's thread.
  std::unique_ptr<data_conv::DataConvRecord> own_record_;
  std::ostringstream own_lines_;
  std::unique_ptr<platform::ConsoleBackend> own_ui_;

  mutable std::mutex mutex_;
  std::condition_variable work_added_;     // wakes the workers
  std::condition_variable head_done_;      // wakes the caller
  std::condition_variable commit_wanted_;  // wakes the flushing thread
  std::condition_variable name_wanted_;    // wakes the naming thread
  std::deque<Item> items_;            // added and not yet written out, in order
  std::size_t next_to_start_ = 0;     // position in items_ of the next to convert
  std::multiset<std::string> busy_;   // output keys being converted now
  std::vector<std::uint64_t> group_;  // the open group: items whose data files await their names
  std::deque<std::vector<std::uint64_t>> to_flush_;  // sealed groups, in order
  std::deque<std::vector<std::uint64_t>> to_name_;   // durable groups, in order
  struct Named {
    std::vector<std::uint64_t> indices;
    std::vector<std::string> folders;  // where each got its name
  };
  std::deque<Named> to_confirm_;  // named groups whose names are to be made durable, in order
  int groups_in_hand_ = 0;                           // sealed and not yet named
  std::size_t group_bytes_ = 0;
  std::chrono::steady_clock::time_point group_started_;
  bool finishing_ = false;  // the caller waits for everything
  std::uint64_t next_index_ = 0;
  bool closing_ = false;
  std::vector<std::thread> workers_;
  std::thread flusher_;
  std::thread namer_;
};

// Opens the conversion log at `path` (absolute) into `log` and has the
// pipeline write it; a log that cannot be written is a notice, never a stop,
// and so is one that comes to lead into a data file or a report (see
// LogPlaceProblem), which gets no line then.
void OpenLog(std::optional<ConversionLog>& log, const std::string& path, ConversionPipeline& pipeline);

}  // namespace batch
