// Converts reports on several threads while everything the user sees stays
// exactly as a one-by-one conversion gives it: message lines and progress in
// the order the reports were added, and of two reports writing the same data
// file, the later one's file is the one left, with a line that says so.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "batch/progress.h"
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
  // Waits for every report and returns the counts.
  ConversionTotals Finish();

 private:
  struct Item {
    std::uint64_t index = 0;
    bool is_report = true;
    std::string path;       // as given: the message lines name it so
    std::string full_path;  // absolute and normal: the data file is named from it
    std::string data_file;  // where its data file goes, as the messages name it
    std::string output_key;  // the data file, case folded
    bool done = false;
    bool wrote = false;  // its data file was written
    std::string message_lines;
    long long messages = 0;
  };

  void Add(Item item);
  void Work();
  // Converts one report with the given record and backend.
  static void Convert(data_conv::DataConvRecord& record, platform::ConsoleBackend& ui, std::ostringstream& lines,
                      Item& item);
  // Writes out the finished items at the head of the queue; lock held.
  void EmitFinished(std::unique_lock<std::mutex>& lock);
  // The line for a data file that replaces one written earlier in this run.
  void NoteReplacement(Item& item);

  const std::string destination_;
  const std::size_t max_queued_;  // items added and not yet written out
  std::ostream& err_;
  Progress& progress_;
  ConversionTotals totals_;
  // The data files written so far in this run (case folded) and the report
  // each came from, as given.
  std::unordered_map<std::string, std::string> written_from_;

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
