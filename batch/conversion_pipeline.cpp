#include "batch/conversion_pipeline.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/messages.h"
#include "common/native_path.h"
#include "common/path_text.h"
#include "common/temporary_files.h"
#include "data_conv/convert_report_file.h"
#include "data_conv/output_name.h"

namespace batch {

namespace {

// The path without "." and ".." steps, from the root: "epatemp.txt" in a data
// folder names its data file after that folder, as a full path would.
std::string FullPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(common::ToPath(path), error);
  if (error) return path;
  return common::FromPath(absolute.lexically_normal());
}

}  // namespace

ConversionPipeline::ConversionPipeline(std::string destination, unsigned workers, std::ostream& err,
                                       Progress& progress)
    : destination_(std::move(destination)),
      max_queued_(16 * static_cast<std::size_t>(workers < 1 ? 1 : workers)),
      err_(err),
      progress_(progress) {
  if (workers <= 1) {
    own_record_ = std::make_unique<data_conv::DataConvRecord>();
    own_record_->DestinationFolder = destination_;
    own_ui_ = std::make_unique<platform::ConsoleBackend>(own_lines_);
    return;
  }
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ConversionPipeline::~ConversionPipeline() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_added_.notify_all();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

std::string ConversionPipeline::DataFileFor(const std::string& path) const {
  return data_conv::DataFilePath(destination_, FullPath(path));
}

void ConversionPipeline::AddReport(const std::string& path) {
  Item item;
  item.path = path;
  item.full_path = FullPath(path);
  item.data_file = data_conv::DataFilePath(destination_, item.full_path);
  // Output names that differ only in case may be one file on Windows.
  item.output_key = common::AsciiLower(item.data_file);
  Add(std::move(item));
}

void ConversionPipeline::AddUnreadableFolder(const std::string& folder, const std::string& reason) {
  Item item;
  item.is_report = false;
  item.done = true;
  std::ostringstream line;
  platform::ConsoleBackend(line).FileErrorBox(folder, reason);
  item.message_lines = line.str();
  item.messages = 1;
  Add(std::move(item));
}

void ConversionPipeline::Add(Item item) {
  std::unique_lock lock(mutex_);
  item.index = next_index_++;
  if (own_record_ && item.is_report) Convert(*own_record_, *own_ui_, own_lines_, item);
  head_done_.wait(lock, [&] {
    EmitFinished(lock);
    return items_.size() < max_queued_;
  });
  items_.push_back(std::move(item));
  if (own_record_) {
    EmitFinished(lock);
  } else {
    work_added_.notify_one();
  }
}

ConversionTotals ConversionPipeline::Finish() {
  std::unique_lock lock(mutex_);
  head_done_.wait(lock, [&] {
    EmitFinished(lock);
    return items_.empty();
  });
  return totals_;
}

void ConversionPipeline::Convert(data_conv::DataConvRecord& record, platform::ConsoleBackend& ui,
                                 std::ostringstream& lines, Item& item) {
  item.done = true;
  // After a stop request the reports still queued are passed over.
  if (common::temporary_files::Interrupted() != 0) return;
  lines.str({});
  const long long before = ui.MessageCount();
  const long long file_errors_before = ui.FileErrorCount();
  record.InputFiles[1] = item.full_path;
  record.CurrentFile = 1;
  data_conv::ConvertReportFile(record, item.path, ui);
  item.message_lines = lines.str();
  item.messages = ui.MessageCount() - before;
  // Every failure to read the report or write its data file is a FileError.
  item.wrote = ui.FileErrorCount() == file_errors_before;
}

void ConversionPipeline::EmitFinished(std::unique_lock<std::mutex>&) {
  while (!items_.empty() && items_.front().done) {
    Item& item = items_.front();
    if (item.is_report) {
      if (item.wrote) NoteReplacement(item);
      ++totals_.reports;
      if (item.wrote) ++totals_.data_files_written;
      progress_.Report(totals_.reports, item.path);
      if (item.messages > 0) ++totals_.reports_with_notices;
    }
    totals_.messages += item.messages;
    err_ << item.message_lines;
    items_.pop_front();
    if (next_to_start_ > 0) --next_to_start_;
  }
  err_.flush();
}

void ConversionPipeline::NoteReplacement(Item& item) {
  std::string earlier_path;
  if (earlier_writer_) {
    std::optional<std::string> writer = earlier_writer_(item.path);
    if (!writer) return;
    earlier_path = std::move(*writer);
  } else {
    auto [earlier, first] = written_from_.try_emplace(item.output_key, item.path);
    if (first) return;
    earlier_path = std::exchange(earlier->second, item.path);
  }
  std::ostringstream line;
  platform::ConsoleBackend(line).MessageBox(
      "File:\n" + item.path + "\nreplaces the data file " + item.data_file + " written from " + earlier_path,
      common::kMessageCaption, platform::MB_OK);
  item.message_lines += line.str();
  ++item.messages;
}

void ConversionPipeline::Work() {
  auto record = std::make_unique<data_conv::DataConvRecord>();
  record->DestinationFolder = destination_;
  std::ostringstream lines;
  platform::ConsoleBackend ui(lines);
  std::unique_lock lock(mutex_);
  for (;;) {
    // The next item in order whose data file no earlier report is writing.
    std::size_t position = 0;
    const bool found = [&] {
      bool available = false;
      work_added_.wait(lock, [&] {
        while (next_to_start_ < items_.size() && !items_[next_to_start_].is_report) ++next_to_start_;
        available = next_to_start_ < items_.size() && busy_.count(items_[next_to_start_].output_key) == 0;
        return available || closing_;
      });
      if (available) position = next_to_start_++;
      return available;
    }();
    if (!found) return;
    Item work = items_[position];
    busy_.insert(work.output_key);
    lock.unlock();

    Convert(*record, ui, lines, work);

    lock.lock();
    busy_.erase(busy_.find(work.output_key));
    // Started items stay queued until done, and the queue holds consecutive
    // indices, so the item is still there at this position.
    items_[static_cast<std::size_t>(work.index - items_.front().index)] = std::move(work);
    if (items_.front().done) head_done_.notify_one();
    // A report held back for this data file may start now.
    work_added_.notify_one();
  }
}

}  // namespace batch
