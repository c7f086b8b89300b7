/*
 * Converts queued reports into staged data files, gives those their final names in groups, and
 * writes the messages in the order the items were added. With one worker all of it runs inside Add
 * and Finish on the caller's thread; with more, the Work threads convert and commit while the
 * caller takes finished items off the head and reports them. mutex_ guards the queue and the
 * group; it is not held while files are flushed and named or messages written, nor by a worker
 * while it converts. An item keeps its place in items_ until it is done, which keeps the order.
 */
#include "batch/conversion_pipeline.h"

#include <algorithm>
#include <utility>

#include "batch/jobs.h"
#include "common/file_error.h"
#include "common/messages.h"
#include "common/path_text.h"
#include "common/stop_request.h"
#include "common/sha256.h"
#include "common/temporary_files.h"
#include "data_conv/convert_report_file.h"
#include "data_conv/output_name.h"

namespace batch {

// Every thread may hold a temporary file, and so may every file of a group.
static_assert(kMaxJobs + kGroupFiles <= common::temporary_files::kMaxInFlight);

namespace {

// The line that says a data file replaces one written from `earlier`.
std::string ReplacementLine(const std::string& later, const std::string& data_file, const std::string& earlier) {
  std::ostringstream line;
  // Rendering into a string stream keeps the text with its item, so that it can be written when
  // the item's turn comes.
  platform::ConsoleBackend(line).MessageBox("File:\n" + later + "\nreplaces the data file " + data_file +
                                                " written from " + earlier,
                                            common::kMessageCaption, platform::MB_OK);
  return line.str();
}

std::string FileErrorLine(const std::string& path, const std::string& reason) {
  std::ostringstream line;
  platform::ConsoleBackend(line).FileErrorBox(path, reason);
  return line.str();
}

// The folder without the separator it ends in, as a user names it.
std::string FolderName(std::string folder) {
  while (folder.size() > 1 && common::EndsInPathSeparator(folder)) folder.pop_back();
  // The size check leaves a root such as "/" as it is.
  return folder;
}

}  // namespace

// With zero or one worker no thread is started: a record and a backend of the pipeline's own serve
// Add on the caller's thread. The queue has room for a full group and 16 items a worker, so 4
// workers give kGroupFiles + 64.
ConversionPipeline::ConversionPipeline(std::string destination, unsigned workers, std::ostream& err,
                                       Progress& progress, PipelineOptions options)
    : destination_(std::move(destination)),
      options_(options),
      max_queued_(kGroupFiles + 16 * static_cast<std::size_t>(workers < 1 ? 1 : workers)),
      err_(err),
      progress_(progress) {
  if (workers <= 1) {
    own_record_ = std::make_unique<data_conv::DataConvRecord>();
    own_record_->DestinationFolder = destination_;
    own_ui_ = std::make_unique<platform::ConsoleBackend>(own_lines_);
    return;
  }
  // Started in the body, when every member that Work reads is initialised.
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

// Ends and joins the workers. They look at closing_ only when no group is due and no report can be
// started, so queued reports are still converted, but a group not yet due is left unnamed: call
// Finish first.
ConversionPipeline::~ConversionPipeline() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so that a worker between its check of closing_ and its wait cannot miss
    // the notification.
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

bool ConversionPipeline::DestinationGone() const { return destination_gone_.load(); }

void ConversionPipeline::AddReport(const std::string& path) {
  Item item;
  item.path = path;
  item.full_path = FullPath(path);
  item.data_file = data_conv::DataFilePath(destination_, item.full_path);
  // Work compares this key with busy_, so that two reports with one data file are not converted at
  // the same time.
  item.output_key = common::AsciiLower(item.data_file);
  Add(std::move(item));
}

void ConversionPipeline::AddUnreadableFolder(const std::string& folder, const std::string& reason) {
  Item item;
  item.is_report = false;
  // Queued as already done: the line only waits its turn behind the items added before it.
  item.done = true;
  item.message_lines = FileErrorLine(folder, reason);
  item.messages = 1;
  Add(std::move(item));
}

void ConversionPipeline::AddMessage(const std::string& text) {
  Item item;
  item.is_report = false;
  item.done = true;
  std::ostringstream line;
  platform::ConsoleBackend(line).MessageBox(text, common::kMessageCaption, platform::MB_OK);
  item.message_lines = line.str();
  item.messages = 1;
  Add(std::move(item));
}

// Gives the item its index and queues it. With one worker the report is converted here; otherwise
// the call blocks while the queue holds max_queued_ items, which bounds the memory a long search
// can take.
void ConversionPipeline::Add(Item item) {
  std::vector<Item> finished;
  {
    std::unique_lock lock(mutex_);
    item.index = next_index_++;
    if (own_record_) {
      if (item.is_report) Convert(*own_record_, *own_ui_, own_lines_, item);
      // A staged report is not done yet: CommitGroup marks it once its file has been named. An
      // item without a staged file, such as a failed report or a message, is finished now.
      item.done = !item.staged;
      if (item.staged) {
        if (group_.empty()) group_started_ = std::chrono::steady_clock::now();
        group_.push_back(item.index);
        group_bytes_ += item.staged->Size();
      }
      // Queued before the group is committed, because CommitGroup looks its items up in the queue.
      items_.push_back(std::move(item));
      if (GroupDue()) CommitGroup(lock);
    } else {
      // The condition itself takes finished items off the head, so each wake-up may make the room
      // it waits for.
      head_done_.wait(lock, [&] {
        TakeFinished(finished);
        return items_.size() < max_queued_;
      });
      items_.push_back(std::move(item));
      // A full queue is a reason to name the group: tell the workers.
      if (items_.size() >= max_queued_) {
        work_added_.notify_all();
      } else {
        work_added_.notify_one();
      }
    }
    TakeFinished(finished);
  }
  // Outside the lock, so that slow output does not hold up the workers.
  Report(finished);
}

// Goes round until the queue is empty, reporting finished items as they come. finishing_ makes a
// group of any size due; it is cleared at the end so that reports added later are grouped again.
ConversionTotals ConversionPipeline::Finish() {
  for (;;) {
    std::vector<Item> finished;
    bool all_done = false;
    {
      std::unique_lock lock(mutex_);
      finishing_ = true;
      if (own_record_) {
        if (!group_.empty()) CommitGroup(lock);
        TakeFinished(finished);
      } else {
        work_added_.notify_all();
        head_done_.wait(lock, [&] {
          TakeFinished(finished);
          return items_.empty() || !finished.empty();
        });
      }
      all_done = items_.empty();
      if (all_done) finishing_ = false;
    }
    Report(finished);
    if (all_done) return totals_;
  }
}

// Fills the item with the outcome, the staged file if there is one, the message lines and, with a
// log, the hashes. record, ui and lines are reused from report to report and must not be shared
// between threads.
void ConversionPipeline::Convert(data_conv::DataConvRecord& record, platform::ConsoleBackend& ui,
                                 std::ostringstream& lines, Item& item) {
  // After a stop request, or once the destination is gone, the reports not
  // begun are passed over.
  if (common::stop_request::Requested() != 0 || (options_.stop_when_destination_gone && DestinationGone())) {
    item.passed_over = true;
    return;
  }
  lines.str({});
  // The backend counts over its whole life, so the item's own count is a difference: 7 before and
  // 9 after give 2.
  const long long before = ui.MessageCount();
  record.InputFiles[1] = item.full_path;
  record.CurrentFile = 1;
  data_conv::DataFileOptions options;
  options.staged = &item.staged;
  common::Sha256 report_hash;
  common::raw_file::Attributes report_read;
  if (log_ != nullptr) {
    options.report_hash = &report_hash;
    options.report_read = &report_read;
  }
  item.outcome = data_conv::ConvertReportFile(record, item.path, ui, options);
  item.message_lines = lines.str();
  item.messages = ui.MessageCount() - before;
  if (log_ != nullptr) {
    if (report_read.exists) {
      item.report_read = report_read;
      item.report_sha256 = report_hash.HexDigest();
    }
    // Hashed here because Name releases the staged content.
    if (item.staged) item.data_sha256 = common::Sha256Hex(item.staged->Content());
  }
  // The cause may be a vanished destination rather than the report itself, so the folder is looked
  // at.
  if (!data_conv::WroteDataFile(item.outcome)) CheckDestination(item);
}

// Returns whether the destination is gone. destination_mutex_ keeps both flags and the choice of
// who tells it together: of several failing threads one gets the line, and the others have theirs
// cleared. A folder found again resets the flags, so a later loss is told anew.
bool ConversionPipeline::CheckDestination(Item& item) {
  std::lock_guard lock(destination_mutex_);
  const common::raw_file::Attributes folder = common::raw_file::AttributesOf(destination_);
  if (folder.folder) {
    destination_gone_ = false;
    destination_told_ = false;
    return false;
  }
  destination_gone_ = true;
  // One line for the folder, in place of the line of each report it fails.
  item.message_lines.clear();
  item.messages = 0;
  if (!destination_told_) {
    destination_told_ = true;
    const std::string reason = folder.exists ? std::string("not a folder") : common::raw_file::LastErrorText();
    item.message_lines = FileErrorLine(FolderName(destination_), reason);
    item.messages = 1;
  }
  return true;
}

// Lock held. Besides size, bytes and age, a group is due when waiting longer would stall the
// caller: in Finish, or when the queue is full, perhaps of items that only wait for their names.
// Only one commit runs at a time, which is also what keeps written_from_ to one thread at once.
bool ConversionPipeline::GroupDue() const {
  if (group_.empty() || committing_) return false;
  return group_.size() >= kGroupFiles || group_bytes_ >= kGroupBytes || finishing_ ||
         items_.size() >= max_queued_ || std::chrono::steady_clock::now() - group_started_ >= kGroupAge;
}

// Entered and left with the lock held, but released in between. The order matters: contents are
// flushed, then files named, then folders flushed, and only then are the items marked done and so
// open to being reported.
void ConversionPipeline::CommitGroup(std::unique_lock<std::mutex>& lock) {
  committing_ = true;
  std::vector<std::uint64_t> indices;
  // Emptied under the lock, so that reports converted during the commit gather in a new group.
  indices.swap(group_);
  group_bytes_ = 0;
  // Named in the order the reports were added, so that of two writing one
  // data file the later is left.
  std::sort(indices.begin(), indices.end());
  // The items stay queued, and in place, until they are done.
  std::vector<Item*> group;
  // The pointers stay valid without the lock: push_back and pop_front on a deque leave references
  // to other elements intact, and an item not done is not popped.
  for (const std::uint64_t index : indices) group.push_back(&At(index));
  lock.unlock();

  std::vector<common::StagedFile*> files;
  for (Item* item : group) files.push_back(&*item->staged);
  common::StagedFile::FlushAll(files);
  std::vector<std::string> folders(group.size());
  for (std::size_t i = 0; i < group.size(); ++i) folders[i] = Name(*group[i]);
  // The names are durable once the folders holding them are flushed.
  std::set<std::string> flushed;
  for (std::size_t i = 0; i < group.size(); ++i) {
    // The folder is empty when naming failed; one flush serves every file in the same folder.
    if (folders[i].empty() || flushed.count(folders[i]) != 0) continue;
    if (common::raw_file::FlushFolder(folders[i])) {
      flushed.insert(folders[i]);
      continue;
    }
    const std::string reason = common::raw_file::LastErrorText();
    // Fails every file in this folder and clears its name, so the flush is not tried again. With
    // folders A, B, A and a failing A, files 0 and 2 fail and B is still flushed.
    for (std::size_t j = i; j < group.size(); ++j) {
      if (folders[j] != folders[i]) continue;
      group[j]->outcome = data_conv::ReportOutcome::kFailed;
      group[j]->message_lines += FileErrorLine(group[j]->data_file, reason);
      ++group[j]->messages;
      folders[j].clear();
    }
  }

  lock.lock();
  for (Item* item : group) item->done = true;
  committing_ = false;
  head_done_.notify_one();
  // Workers that began to wait during the commit did so without a time limit; they must wake to
  // watch the age of a group gathered meanwhile.
  work_added_.notify_all();
}

// Returns the folder to flush, or an empty string when naming failed. When the replaced file is in
// written_from_, a line names the report it came from, unless that is this same report and
// tell_same_report is off.
std::string ConversionPipeline::Name(Item& item) {
  std::string folder;
  try {
    const common::StagedFile::Named named = item.staged->Name();
    folder = named.folder;
    if (DestinationGone()) {
      // It is back.
      std::lock_guard lock(destination_mutex_);
      destination_gone_ = false;
      destination_told_ = false;
    }
    if (named.replaced.known) {
      const auto earlier = written_from_.find(named.replaced);
      if (earlier != written_from_.end()) {
        if (options_.tell_same_report || earlier->second != item.path) {
          item.message_lines += ReplacementLine(item.path, item.data_file, earlier->second);
          ++item.messages;
        }
        // The entry goes with the file it stood for; the new file is entered below.
        written_from_.erase(earlier);
      }
    }
    if (named.written.known) written_from_[named.written] = item.path;
  } catch (const common::FileError& error) {
    item.outcome = error.InUse() ? data_conv::ReportOutcome::kInUse : data_conv::ReportOutcome::kFailed;
    item.message_lines += FileErrorLine(error.Path(), error.Reason());
    ++item.messages;
    CheckDestination(item);
  }
  // Reached after a failure too, so that no item keeps its staged file once the commit is over.
  item.staged.reset();
  return folder;
}

// Lock held. Stops at the first item not done: of done, not done, done, it takes one.
// next_to_start_ is a position, so it moves down with each item removed.
void ConversionPipeline::TakeFinished(std::vector<Item>& finished) {
  while (!items_.empty() && items_.front().done) {
    finished.push_back(std::move(items_.front()));
    items_.pop_front();
    if (next_to_start_ > 0) --next_to_start_;
  }
}

std::string ConversionPipeline::Log(const Item& item, const ReportResult& result) {
  ConversionLogEntry entry;
  // Full paths: the record must not depend on the folder the run began in.
  entry.report_path = item.full_path;
  if (item.report_read) {
    entry.report_size = item.report_read->size;
    entry.report_mtime = item.report_read->modified;
    entry.report_sha256 = item.report_sha256;
  }
  // A report whose naming failed still has a hash, so the outcome is tested as well.
  if (data_conv::WroteDataFile(result.outcome) && !item.data_sha256.empty()) {
    entry.data_file = ConversionLogEntry::DataFile{FullPath(result.data_file), item.data_sha256};
  }
  entry.outcome = result.outcome;
  for (std::size_t start = 0; start < result.lines.size();) {
    // Without a newline find gives npos, which min turns into the size, so a last line without one
    // is kept. Empty lines are dropped: "a\n\nb" gives "a" and "b".
    const std::size_t end = std::min(result.lines.find('\n', start), result.lines.size());
    if (end > start) entry.notices.push_back(result.lines.substr(start, end - start));
    start = end + 1;
  }
  const std::optional<std::string> notice = log_->Append(entry);
  if (!notice) return {};
  std::ostringstream line;
  platform::ConsoleBackend(line).MessageBox(*notice, common::kMessageCaption, platform::MB_OK);
  ++totals_.messages;
  return line.str();
}

// Runs without the lock, on the caller's thread. The lines are gathered and written in one go;
// reports passed over leave no line, log entry or count.
void ConversionPipeline::Report(std::vector<Item>& finished) {
  std::string text;
  bool logged = false;
  for (Item& item : finished) {
    if (item.passed_over) continue;
    if (!item.is_report) {
      totals_.messages += item.messages;
      text += item.message_lines;
      continue;
    }
    ReportResult result{item.path, item.data_file, item.outcome, std::move(item.message_lines), item.messages};
    if (on_result_) on_result_(result);
    ++totals_.reports;
    if (data_conv::WroteDataFile(result.outcome)) ++totals_.data_files_written;
    text += progress_.Line(totals_.reports, result.path);
    if (result.messages > 0) ++totals_.reports_with_notices;
    totals_.messages += result.messages;
    text += result.lines;
    if (log_ != nullptr) {
      text += Log(item, result);
      logged = true;
    }
  }
  // The lines of a group are made durable together, as its data files were.
  if (logged) {
    if (const std::optional<std::string> notice = log_->Flush()) {
      std::ostringstream line;
      platform::ConsoleBackend(line).MessageBox(*notice, common::kMessageCaption, platform::MB_OK);
      ++totals_.messages;
      text += line.str();
    }
  }
  if (text.empty()) return;
  err_ << text;
  err_.flush();
}

// One worker's loop: a due group comes first, then the next report, and only with neither to do
// does it end or wait.
void ConversionPipeline::Work() {
  auto record = std::make_unique<data_conv::DataConvRecord>();
  record->DestinationFolder = destination_;
  std::ostringstream lines;
  platform::ConsoleBackend ui(lines);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (GroupDue()) {
      CommitGroup(lock);
      continue;
    }
    // The next item in order whose data file no earlier report is writing.
    while (next_to_start_ < items_.size() && !items_[next_to_start_].is_report) ++next_to_start_;
    // Only the first unstarted report is considered. If its data file is busy, later reports wait
    // behind it too, which keeps those for one data file in order.
    if (next_to_start_ < items_.size() && busy_.count(items_[next_to_start_].output_key) == 0) {
      const std::size_t position = next_to_start_++;
      // Taken out while converted; its place keeps the index and stays not done.
      Item work = std::move(items_[position]);
      items_[position].index = work.index;
      busy_.insert(work.output_key);
      ++converting_;
      lock.unlock();

      Convert(*record, ui, lines, work);

      lock.lock();
      --converting_;
      busy_.erase(busy_.find(work.output_key));
      // Reports held back behind one for this data file may start now: this
      // worker takes the first itself, the others need waking.
      const bool held_back = next_to_start_ < items_.size() && items_[next_to_start_].output_key == work.output_key;
      work.done = !work.staged;
      if (work.staged) {
        if (group_.empty()) group_started_ = std::chrono::steady_clock::now();
        group_.push_back(work.index);
        group_bytes_ += work.staged->Size();
      }
      // Looked up by index, since items taken off the head meanwhile have shifted the positions.
      At(work.index) = std::move(work);
      if (items_.front().done) head_done_.notify_one();
      if (held_back) work_added_.notify_all();
      continue;
    }
    if (closing_) return;
    if (!group_.empty() && !committing_) {
      // Wakes by itself when the group reaches kGroupAge, so that staged files get their names
      // even if no more reports come.
      work_added_.wait_until(lock, group_started_ + kGroupAge);
    } else {
      work_added_.wait(lock);
    }
  }
}

// A notice from opening becomes a message, and the log is attached all the same. The pipeline
// keeps a pointer to the log, so the optional must stay in place and filled until the last Finish
// has returned.
void OpenLog(std::optional<ConversionLog>& log, const std::string& path, ConversionPipeline& pipeline) {
  log.emplace(path, ThisProgram());
  if (const std::optional<std::string> notice = log->Open()) pipeline.AddMessage(*notice);
  pipeline.LogTo(&*log);
}

}  // namespace batch
