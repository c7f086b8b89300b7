// Keeps a destination folder converted while report folders change. A report
// is converted once it has stayed unchanged in size and modification time
// for the settle time, and again after each later change, but never twice
// for the same bytes. A report whose conversion failed is tried again, with
// a growing pause, until it succeeds or changes.
//
// Each folder given (a root) is watched in one of two ways:
// - by notice: the system's change notices say where to look, and between
//   them only what is settling or retried is looked at; a full look (the
//   rescan) every rescan interval is the safety net;
// - polled: a full look every interval, each folder's listing read again
//   only when its modification time changed (every time, once folder times
//   proved untrustworthy: said in a line), and data folders and reports
//   unchanged for a day (an old sequence's) left to the rescans.
// A root on a local disk is watched by notice, a share or a kind that cannot
// be told is polled (unless the settings say otherwise). A root whose
// notices fail (a full queue, a watch limit, the folder gone, an error, or a
// rescan that finds a change no notice told) is polled from then on, with a
// line that says so, until a later rescan finds its notices complete again.
//
// The restart rule (a report whose data file is newer counts as converted)
// judges by the destination as it stood when the watch began, or when the
// destination came back: a data file written since from another report
// makes no report up to date.
//
// A look over unchanged reports costs at most one file status call each
// (none where the folder listing tells size and time) and reads nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pipeline/conversion_pipeline.h"
#include "watch/listing_cache.h"
#include "watch/notice_source.h"
#include "watch/root_watch.h"
#include "watch/watch_clock.h"
#include "watch/watch_settings.h"
#include "common/files/raw_file.h"

namespace batch {

// What one look found and did.
struct LookCounts {
  long long reports = 0;    // reports looked at
  long long statuses = 0;   // file status calls for reports and data files
  long long reads = 0;      // reports read to compare their bytes with the last converted
  long long converted = 0;  // reports handed to the conversion
  long long waiting = 0;    // new or changed reports not yet settled
  long long notices = 0;    // change notices taken
  long long rescans = 0;    // roots looked at in full without kept listings
  bool stopped = false;     // a stop request cut the look short
};

// How a root is watched now, for the status line and the log.
struct RootState {
  std::string folder;  // as given
  bool by_notice = false;
  // Why it is polled although notices were wanted for it; empty when they
  // were not (a share, --poll) or it is watched by notice.
  std::string polled_because;
};

class ReportWatcher {
 public:
  // How the pipeline a watcher converts through must be made: a report
  // converted again after a change replaces its own data file without a
  // line, a destination that goes away is waited for, and a report that
  // changes while it is read settles again.
  static constexpr PipelineOptions kPipelineOptions{
      .tell_same_report = false, .stop_when_destination_gone = false, .read_changing_again = false};

  // Conversions go through `pipeline`, into its destination, and this
  // watcher handles their results;
  // `stop_requested` is asked between reports. Without `notices` every root
  // is polled.
  ReportWatcher(WatchSettings settings, ConversionPipeline& pipeline, WatchClock& clock,
                std::function<bool()> stop_requested, NoticeSource* notices = nullptr);
  ReportWatcher(const ReportWatcher&) = delete;
  ReportWatcher& operator=(const ReportWatcher&) = delete;

  // Looks at what is due now: the first time, and at each rescan, every
  // root in full; a polled root once its interval has passed; the places
  // notices named; the reports settling or retried whose time has come. The
  // conversions it starts are finished when it returns. A report seen for
  // the first time counts as converted if its data file is newer than it,
  // else it waits to settle.
  LookCounts Look();

  // The clock time by which the next look is due, with no notice before.
  std::chrono::milliseconds NextLook() const;
  // True when notices wait, which make a look due at once.
  bool NoticesPending() const { return notices_ != nullptr && notices_->Pending(); }
  // Looks whether the destination folder is there, and the one it was: once
  // it is back after it went away (or failed the conversions), or another
  // folder has its name, the next look, due at once, writes again what it
  // lost. Each look does this too; the loop asks between looks as well,
  // since nothing else tells of a destination.
  void CheckDestination();

  // Called with each report whose data file was written, in order.
  void OnDataFileWritten(std::function<void(const std::string& path)> on_written) {
    on_written_ = std::move(on_written);
  }
  // Called with each line the watcher itself gives (a root falling back to
  // polling, or back to notices), after the lines of the look's reports.
  void OnNote(std::function<void(const std::string& line)> on_note) { on_note_ = std::move(on_note); }

  // The folders given in which the last look found no report, but for
  // those it could not read whole.
  std::vector<std::string> FoldersWithoutReports() const;

  std::size_t Watched() const;
  // Folders that could not be listed at the last look.
  std::size_t UnreadableFolders() const { return unreadable_.size(); }
  std::vector<RootState> Roots() const;

 private:
  // kConverting: handed to the conversion in this look; its result tells
  // what it is next.
  enum class State : std::uint8_t { kSettled, kSettling, kRetried, kConverting };
  // noexcept: entries keep no copy of their hash, 16 bytes a report; a
  // lookup hashes the next key in its bucket again instead.
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const noexcept { return std::hash<std::string_view>()(path); }
  };
  struct Entry {
    long long size = 0;
    long long modified = 0;
    std::size_t content = 0;  // the bytes last converted, hashed; 0 when not known
    std::uint32_t look = 0;   // the last look that met it
    State state = State::kSettled;
    bool regular = false;
    bool future_told = false;  // the line that it is dated in the future was given
  };
  // A report new or changed, or one whose conversion failed: looked at again
  // from `due` on.
  struct Pending {
    std::chrono::milliseconds due{0};
    std::chrono::milliseconds pause{0};  // before the next try, for a failed report
  };
  struct Root {
    std::string folder;  // as given
    std::string prefix;  // the folder and a separator: report keys follow it
    // The root, given again or inside another, whose looks find its reports.
    std::optional<std::size_t> within;
    std::string absolute;  // from the root, for data file names
    std::unordered_map<std::string, Entry, PathHash, std::equal_to<>> reports;  // by path below the root
    bool wants_notices = false;
    RootWatch watch;      // by notice or polled
    bool looked = false;  // it had its first full look
    ListingCache listings;  // while polled
    std::chrono::milliseconds next_poll{0};
    std::chrono::milliseconds next_rescan{0};
    std::map<std::string, Notice::Kind> noticed;  // paths notices named, not yet looked at
    std::set<std::string> covered;  // paths notices named that the full look under way covers
    bool evaluating = false;        // a full look notes the changes it finds in `unannounced`
    std::vector<std::string> unannounced;
    bool distrust_told = false;  // the line that its folder times are not trusted was given
  };

  void TakeNotices(LookCounts* counts);
  void VisitPending(LookCounts& counts);
  void EndFullLooks(const std::vector<std::pair<std::size_t, bool>>& looked);
  void LookInFull(std::size_t root, bool rescan, LookCounts& counts);
  void LookWhereNoticed(std::size_t root, LookCounts& counts);
  bool Walk(std::size_t root, const std::string& folder, bool rescan, LookCounts& counts);
  bool Visit(std::size_t root, const std::string& path, const common::raw_file::Attributes* listed,
             LookCounts& counts);
  // What `status` shows of a report: its size, time and kind.
  static void Note(Entry& entry, const common::raw_file::Attributes& status);
  // The report at `key` settles from now on: it is converted once it stays
  // unchanged for the settle time.
  void Settle(std::size_t root, std::string_view key, Entry& entry, LookCounts& counts);
  void Convert(const std::string& path, Entry& entry, LookCounts& counts);
  void GiveUpClaims();
  void RestoreDestination(LookCounts& counts);
  void TellDistrust(std::size_t root);
  void HandleResult(ReportResult& result);
  void Forget(std::size_t root, std::string_view key, const Entry& entry);
  void EndPending(std::size_t root, std::string_view key);
  Pending& PendingFor(std::size_t root, std::string_view key);
  std::size_t RootOf(const std::string& path) const;
  void ForgetBelow(std::size_t root, const std::string& folder);
  void Changed(std::size_t root, const std::string& path);
  bool Told(const Root& root, const std::string& path) const;
  void StartNotices(std::size_t root);
  // The root's notices failed: it is polled, with a line where it was by
  // notice.
  void FallBack(std::size_t root, const std::string& reason, bool restart_at_next_look);
  void TellFallBack(const Root& root, const std::string& reason);
  void FolderUnreadable(const std::string& folder, const std::string& reason);
  static std::string_view KeyOf(const Root& root, const std::string& path);

  const WatchSettings settings_;
  ConversionPipeline& pipeline_;
  WatchClock& clock_;
  const std::function<bool()> stop_requested_;
  NoticeSource* const notices_;
  std::function<void(const std::string&)> on_written_;
  std::function<void(const std::string&)> on_note_;

  std::vector<Root> roots_;
  std::uint32_t look_ = 0;
  std::chrono::milliseconds now_{0};
  // While a poll walks: reports and folders last changed before this time
  // (nanoseconds since 1970) are not looked at.
  long long trust_before_ = std::numeric_limits<long long>::min();
  // Settling and retried reports, by root and by the key of their entry in
  // the root's reports, which outlives them there.
  std::map<std::pair<std::size_t, std::string_view>, Pending> pending_;
  // The lines last given for the failure of a retried report, by the same
  // keys: few reports fail, and most pending ones settle.
  std::map<std::pair<std::size_t, std::string_view>, std::string> told_;
  std::set<std::string> unreadable_;                // folders told as unreadable and not readable since
  std::set<std::string> unreadable_now_;            // folders found unreadable by the last walk
  std::vector<std::string> notes_;                  // lines of this look, given after its reports
  std::vector<Notice> taken_;
  std::vector<std::string> gone_;  // reports forgotten whose claims on their data files are not yet given up
  // The destination folder as the last look found it: which folder, and
  // whether it was away (or failed the conversions) since.
  common::raw_file::FileId destination_id_;
  bool destination_lost_ = false;
  bool restore_due_ = false;     // the restart rule is to run over it at the next look
  std::string known_data_file_;  // a data file there since the last restore, if one is known
};

}  // namespace batch
