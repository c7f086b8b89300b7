// Converts reports on several threads while everything the user sees stays
// exactly as a one-by-one conversion gives it: message lines and progress in
// the order the reports were added, and of two reports writing the same data
// file, the later one's file is the one left, with a line that says so.
#pragma once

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
#include <vector>

#include "batch/progress.h"
#include "batch/written_files.h"
#include "data_conv/data_conv_record.h"
#include "platform/console/console_backend.h"

namespace batch {

struct ConversionTotals {
  long long reports = 0;
  long long data_files_written = 0;
  long long reports_with_notices = 0;
  long long messages = 0;
};

class ConversionPipeline {
 public:
  // `destination` ends in a separator; `workers` is at least 1.
  ConversionPipeline(std::string destination, unsigned workers, std::ostream& err, Progress& progress);
  ~ConversionPipeline();
  ConversionPipeline(const ConversionPipeline&) = delete;
  ConversionPipeline& operator=(const ConversionPipeline&) = delete;

  // The next report, in order, by its path as given.
  void AddReport(const std::string& path);
  // A folder that could not be searched: a "FileError" line in its place.
  void AddUnreadableFolder(const std::string& folder, const std::string& reason);
  // Waits for every report and returns the counts so far. Reports may be
  // added again afterwards.
  ConversionTotals Finish();

  // The path without "." and ".." steps, from the root: data files are named
  // from it.
  std::string FullPath(const std::string& path) const;
  // The data file a report's conversion writes, as the message lines name it.
  std::string DataFileFor(const std::string& path) const;

  // Tells, for a report whose data file was just written, which other report
  // (as given) wrote the file it replaced earlier in this run, if one did.
  // Called in order, on the thread that adds reports.
  using EarlierWriter = std::function<std::optional<std::string>(const std::string& path)>;
  // Replaces the pipeline's own list of the data files written, which holds
  // every path of the run, by the caller's knowledge. Data files are then
  // always replaced as files the user had.
  void SetEarlierWriter(EarlierWriter earlier_writer) { earlier_writer_ = std::move(earlier_writer); }

 private:
  struct Item {
    std::uint64_t index = 0;
    bool is_report = true;
    std::string path;       // as given: the message lines name it so
    std::string full_path;  // absolute and normal: the data file is named from it
    std::string data_file;  // where its data file goes, as the messages name it
    // The data file, case folded: output names that differ only in case may
    // be one file on Windows.
    std::string output_key;
    bool done = false;
    bool wrote = false;  // its data file was written
    std::string message_lines;
    long long messages = 0;
  };

  void Add(Item item);
  void Work();
  // Converts one report with the given record and backend; `replaces_own`:
  // its data file was written earlier in this run.
  static void Convert(data_conv::DataConvRecord& record, platform::ConsoleBackend& ui, std::ostringstream& lines,
                      Item& item, bool replaces_own);
  // Takes the finished items off the head of the queue, adding their lines
  // to `text`; lock held.
  void EmitFinished(std::string& text);
  // Writes lines out; lock not held (only the caller's thread writes).
  void Write(const std::string& text);
  // Notes a report's data file as written, with the line that says so when
  // it replaces one written earlier in this run; lock held.
  void NoteWritten(Item& item);
  // Whether the data file was written earlier in this run by the pipeline
  // itself; lock held.
  bool ReplacesOwn(const std::string& output_key) const;
  // The line that says a data file replaces one written from `earlier`.
  static void AddReplacementLine(Item& item, const std::string& earlier);

  const std::string destination_;
  const std::string working_folder_;  // empty when unknown
  const std::size_t max_queued_;  // items added and not yet written out
  std::ostream& err_;
  Progress& progress_;
  ConversionTotals totals_;
  // The data files written so far in this run and the report each came
  // from, as given. Reports with the same data file are converted one after
  // the other, in order, each noted when done, so the one converting now
  // finds the last before it here.
  WrittenFiles written_from_;
  EarlierWriter earlier_writer_;  // when set, in place of written_from_

  // Used with one worker only: everything happens on the caller's thread.
  std::unique_ptr<data_conv::DataConvRecord> own_record_;
  std::ostringstream own_lines_;
  std::unique_ptr<platform::ConsoleBackend> own_ui_;

  std::mutex mutex_;
  std::condition_variable work_added_;  // wakes the workers
  std::condition_variable head_done_;   // wakes the caller
  std::deque<Item> items_;           // added and not yet written out, in order
  std::size_t next_to_start_ = 0;    // position in items_ of the next to convert
  std::multiset<std::string> busy_;  // output keys being converted now
  std::uint64_t next_index_ = 0;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace batch
