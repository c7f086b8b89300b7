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

std::string WorkingFolder() {
  std::error_code error;
  std::string folder = common::FromPath(std::filesystem::current_path(error));
  return error ? std::string() : folder;
}

#if !defined(_WIN32)
// True when joining the path to a folder gives a normal path already: it is
// not empty, and it has no empty, "." or ".." step.
bool IsNormalSteps(std::string_view path) {
  if (path.empty()) return false;
  std::size_t start = path.front() == '/' ? 1 : 0;
  for (;;) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view step = path.substr(start, end - start);
    if (step.empty() ? end != path.size() : (step == "." || step == "..")) return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}
#endif

}  // namespace

ConversionPipeline::ConversionPipeline(std::string destination, unsigned workers, std::ostream& err,
                                       Progress& progress)
    : destination_(std::move(destination)),
      working_folder_(WorkingFolder()),
      max_queued_(16 * static_cast<std::size_t>(workers < 1 ? 1 : workers)),
      err_(err),
      progress_(progress),
      written_from_([this](const std::string& report) {
        std::string key = DataFileFor(report);
        common::AsciiLowerInPlace(key);
        return key;
      }) {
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
  common::temporary_files::RemoveOwnFolders();
}

std::string ConversionPipeline::FullPath(const std::string& path) const {
#if !defined(_WIN32)
  // The common case, without std::filesystem's step by step rebuilding.
  if (!working_folder_.empty() && IsNormalSteps(path)) {
    if (path.front() == '/') return path;
    return working_folder_.back() == '/' ? working_folder_ + path : working_folder_ + '/' + path;
  }
#endif
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(common::ToPath(path), error);
  if (error) return path;
  return common::FromPath(absolute.lexically_normal());
}

std::string ConversionPipeline::DataFileFor(const std::string& path) const {
  return data_conv::DataFilePath(destination_, FullPath(path));
}

void ConversionPipeline::AddReport(const std::string& path) {
  Item item;
  item.path = path;
  item.full_path = FullPath(path);
  item.data_file = data_conv::DataFilePath(destination_, item.full_path);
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
  std::string text;
  {
    std::unique_lock lock(mutex_);
    item.index = next_index_++;
    if (own_record_ && item.is_report) {
      Convert(*own_record_, *own_ui_, own_lines_, item, ReplacesOwn(item.output_key));
      if (item.wrote) NoteWritten(item);
    }
    head_done_.wait(lock, [&] {
      EmitFinished(text);
      return items_.size() < max_queued_;
    });
    items_.push_back(std::move(item));
    if (own_record_) {
      EmitFinished(text);
    } else {
      work_added_.notify_one();
    }
  }
  Write(text);
}

ConversionTotals ConversionPipeline::Finish() {
  for (;;) {
    std::string text;
    bool all_done = false;
    ConversionTotals totals;
    {
      std::unique_lock lock(mutex_);
      head_done_.wait(lock, [&] {
        EmitFinished(text);
        return items_.empty() || !text.empty();
      });
      all_done = items_.empty();
      totals = totals_;
    }
    Write(text);
    if (all_done) return totals;
  }
}

void ConversionPipeline::Write(const std::string& text) {
  if (text.empty()) return;
  err_ << text;
  err_.flush();
}

void ConversionPipeline::Convert(data_conv::DataConvRecord& record, platform::ConsoleBackend& ui,
                                 std::ostringstream& lines, Item& item, bool replaces_own) {
  item.done = true;
  // After a stop request the reports still queued are passed over.
  if (common::temporary_files::Interrupted() != 0) return;
  lines.str({});
  const long long before = ui.MessageCount();
  const long long file_errors_before = ui.FileErrorCount();
  record.InputFiles[1] = item.full_path;
  record.CurrentFile = 1;
  data_conv::DataFileOptions options;
  options.replaces_own_output = replaces_own;
  data_conv::ConvertReportFile(record, item.path, ui, options);
  item.message_lines = lines.str();
  item.messages = ui.MessageCount() - before;
  // Every failure to read the report or write its data file is a FileError.
  item.wrote = ui.FileErrorCount() == file_errors_before;
}

void ConversionPipeline::EmitFinished(std::string& text) {
  while (!items_.empty() && items_.front().done) {
    Item& item = items_.front();
    if (item.is_report) {
      if (earlier_writer_ && item.wrote) {
        if (const std::optional<std::string> earlier = earlier_writer_(item.path)) AddReplacementLine(item, *earlier);
      }
      ++totals_.reports;
      if (item.wrote) ++totals_.data_files_written;
      text += progress_.Line(totals_.reports, item.path);
      if (item.messages > 0) ++totals_.reports_with_notices;
    }
    totals_.messages += item.messages;
    text += item.message_lines;
    items_.pop_front();
    if (next_to_start_ > 0) --next_to_start_;
  }
}

bool ConversionPipeline::ReplacesOwn(const std::string& output_key) const {
  return !earlier_writer_ && written_from_.Find(output_key).has_value();
}

void ConversionPipeline::NoteWritten(Item& item) {
  if (earlier_writer_) return;  // the caller tells, in order
  if (const std::optional<std::string> earlier = written_from_.Record(item.output_key, item.path)) {
    AddReplacementLine(item, *earlier);
  }
}

void ConversionPipeline::AddReplacementLine(Item& item, const std::string& earlier) {
  std::ostringstream line;
  platform::ConsoleBackend(line).MessageBox(
      "File:\n" + item.path + "\nreplaces the data file " + item.data_file + " written from " + earlier,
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
    // Taken out while converted; its place keeps the index and stays not done.
    Item work = std::move(items_[position]);
    items_[position].index = work.index;
    busy_.insert(work.output_key);
    const bool replaces_own = ReplacesOwn(work.output_key);
    lock.unlock();

    Convert(*record, ui, lines, work, replaces_own);

    lock.lock();
    if (work.wrote) NoteWritten(work);
    busy_.erase(busy_.find(work.output_key));
    // Reports held back behind one for this data file may start now: this
    // worker takes the first itself, the others need waking.
    const bool held_back = next_to_start_ < items_.size() && items_[next_to_start_].output_key == work.output_key;
    // Started items stay queued until done, and the queue holds consecutive
    // indices, so the item is still there at this position.
    items_[static_cast<std::size_t>(work.index - items_.front().index)] = std::move(work);
    if (items_.front().done) head_done_.notify_one();
    if (held_back) work_added_.notify_all();
  }
}

}  // namespace batch
