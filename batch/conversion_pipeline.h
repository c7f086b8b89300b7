// Converts reports on several threads while everything the user sees stays
// exactly as a one-by-one conversion gives it: message lines and progress in
// the order the reports were added, and of two reports writing the same data
// file, the later one's file is the one left.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <ostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/progress.h"
#include "data_conv/data_conv_record.h"
#include "platform/console/console_backend.h"

namespace batch {

struct ConversionTotals {
  long long reports = 0;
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

  // The next report, in order.
  void AddReport(const std::string& path);
  // A folder that could not be searched: a "FileError" box in its place.
  void AddUnreadableFolder();
  // Waits for every report and returns the counts.
  ConversionTotals Finish();

 private:
  struct Item {
    std::uint64_t index = 0;
    bool is_report = true;
    std::string path;
    std::string output_key;  // the data file the report writes, case folded
    bool done = false;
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

  const std::string destination_;
  const std::size_t window_;
  std::ostream& err_;
  Progress& progress_;
  ConversionTotals totals_;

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
