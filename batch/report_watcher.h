// Keeps a destination folder converted while report folders change. Each look
// goes over the folders as the data command does; a report is converted once
// it has stayed unchanged in size and modification time for the settle time,
// and again after each later change, but never twice for the same bytes.
//
// A look over unchanged reports costs one file status call each and reads
// nothing. No path is held per report, only hashes (40 bytes a report), so
// memory stays small with 100,000 reports; only reports whose data files
// share a name keep their path, for the line that tells when one replaces
// the data file of another.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch/conversion_pipeline.h"
#include "batch/watch_clock.h"
#include "common/raw_file.h"

namespace batch {

struct WatchSettings {
  std::vector<std::string> folders;  // as given: reports are named from them
  std::string destination;           // ends in a separator
  std::chrono::milliseconds settle{5000};
};

// What one look found and did.
struct LookCounts {
  long long reports = 0;    // reports found
  long long statuses = 0;   // file status calls
  long long reads = 0;      // reports read to compare their bytes with the last converted
  long long converted = 0;  // reports handed to the conversion
  long long waiting = 0;    // new or changed reports not yet settled
  bool stopped = false;     // a stop request cut the look short
};

class ReportWatcher {
 public:
  // How the pipeline a watcher converts through must be made: a report
  // converted again after a change replaces its own data file without a
  // line, and a destination that goes away is waited for.
  static constexpr PipelineOptions kPipelineOptions{.tell_same_report = false, .stop_when_destination_gone = false};

  // Conversions go through `pipeline`, whose line for a replaced data file
  // then comes from this watcher; `stop_requested` is asked between reports.
  ReportWatcher(WatchSettings settings, ConversionPipeline& pipeline, WatchClock& clock,
                std::function<bool()> stop_requested);
  ReportWatcher(const ReportWatcher&) = delete;
  ReportWatcher& operator=(const ReportWatcher&) = delete;

  // Looks at every folder once; the conversions it starts are finished when
  // it returns. A report seen for the first time counts as converted if its
  // data file is newer than it, else it waits to settle.
  LookCounts Look();

  // Called with each report whose data file was written, in order.
  void OnDataFileWritten(std::function<void(const std::string& path)> on_written) {
    on_written_ = std::move(on_written);
  }

  std::size_t Watched() const { return table_.size(); }
  // Folders that could not be listed at the last look.
  std::size_t UnreadableFolders() const { return unreadable_.size(); }

 private:
  struct Key {
    std::uint64_t data_key = 0;  // the data file's path, case folded, hashed
    std::uint64_t id = 0;        // the report's path, hashed
    auto operator<=>(const Key&) const = default;
  };
  struct Entry {
    Key key;
    std::uint64_t seen = 0;     // size and modification time at the last look, hashed
    std::uint64_t content = 0;  // the bytes last converted, hashed; 0 when not known
    std::uint64_t since : 63;   // when `seen` was first met (clock ms), or kSettled
    std::uint64_t look : 1;     // the last look that found it, odd or even
  };
  // A deque grows without copying itself; reports met for the first time go
  // to its end during a look and are sorted in after it.
  using Table = std::deque<Entry>;

  bool Visit(std::size_t folder, const std::string& path, LookCounts& counts);
  void FolderUnreadable(const std::string& folder, const std::string& reason);
  void EndLook(bool complete);
  Key KeyOf(std::size_t folder, const std::string& path, std::string& data_file) const;
  Table::iterator Find(const Key& key);

  const WatchSettings settings_;
  std::vector<std::string> absolute_folders_;  // the folders from the root, for data file names
  ConversionPipeline& pipeline_;
  WatchClock& clock_;
  const std::function<bool()> stop_requested_;
  std::function<void(const std::string&)> on_written_;

  Table table_;              // sorted by key up to sorted_, then the reports new in this look
  std::size_t sorted_ = 0;
  std::uint64_t look_ = 0;
  std::set<std::string> unreadable_;         // folders that could not be listed at the last look
  std::set<std::string> unreadable_now_;
};

}  // namespace batch
