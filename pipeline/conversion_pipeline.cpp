#include "pipeline/conversion_pipeline.h"

#include <algorithm>
#include <utility>

#include "common/files/file_error.h"
#include "common/messages.h"
#include "common/files/path_text.h"
#include "common/files/stop_request.h"
#include "common/sha256.h"
#include "common/files/temporary_files.h"
#include "data_conv/convert_report_file.h"
#include "data_conv/output_name.h"
#include "pipeline/log_place.h"

namespace batch {

// Every thread may hold a temporary file, and so may every file written and
// not yet named: the open group, one being flushed and one being named.
static_assert(kMaxJobs + 3 * kGroupFiles + kMaxQueuedAhead <= common::temporary_files::kMaxInFlight);

namespace {

// How often a caller waiting for room in a full queue asks whether a stop
// came.
constexpr std::chrono::milliseconds kStopLook{50};

// A "Message" line of `text`.
std::string MessageLine(const std::string& text) {
  std::ostringstream line;
  platform::ConsoleBackend(line).MessageBox(text, common::kMessageCaption, platform::MB_OK);
  return line.str();
}

// The line that says a data file replaces one written from `earlier`.
std::string ReplacementLine(const std::string& later, const std::string& data_file, const std::string& earlier) {
  return MessageLine("File:\n" + later + "\nreplaces the data file " + data_file + " written from " + earlier);
}

std::string FileErrorLine(const std::string& path, const std::string& reason) {
  std::ostringstream line;
  platform::ConsoleBackend(line).FileErrorBox(path, reason);
  return line.str();
}

// Files a group may hold: the files written and not yet named are open
// (the open group, one being flushed, one being named and what is ahead of
// them), beside the files the threads read and the folders the search
// holds.
std::size_t GroupFilesFor(unsigned workers) {
  constexpr std::size_t kOtherFiles = 128;
  const std::size_t ahead = std::min<std::size_t>(16 * std::max(workers, 1u), kMaxQueuedAhead);
  const std::size_t wanted = 3 * kGroupFiles + ahead + workers + kOtherFiles;
  const std::size_t limit = common::raw_file::OpenFileLimit(wanted);
  const std::size_t room = limit > ahead + workers + kOtherFiles ? limit - ahead - workers - kOtherFiles : 0;
  return std::clamp<std::size_t>(room / 3, 8, kGroupFiles);
}

// The folder without the separator it ends in, as a user names it.
std::string FolderName(std::string folder) {
  while (folder.size() > 1 && common::EndsInPathSeparator(folder)) folder.pop_back();
  return folder;
}

}  // namespace

ConversionPipeline::ConversionPipeline(std::string destination, unsigned workers, std::ostream& err,
                                       Progress& progress, PipelineOptions options,
                                       std::function<bool()> stop_requested)
    : destination_(std::move(destination)),
      options_(options),
      group_files_(GroupFilesFor(workers)),
      // Named groups whose names are made durable hold no file open: room
      // for one more of them. But the open group grows while the one before
      // is flushed, and each item queued may hold a temporary file: never
      // more than may be registered at once.
      max_queued_(std::min<std::size_t>(4 * group_files_ + std::min<std::size_t>(16 * std::max(workers, 1u),
                                                                                 kMaxQueuedAhead),
                                        common::temporary_files::kMaxInFlight)),
      err_(err),
      progress_(progress),
      stop_requested_(std::move(stop_requested)) {
  flusher_ = std::thread([this] { FlushGroups(); });
  namer_ = std::thread([this] { NameGroups(); });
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
  commit_wanted_.notify_all();
  name_wanted_.notify_all();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  for (std::thread* thread : {&flusher_, &namer_}) {
    if (thread->joinable()) thread->join();
  }
}

std::string ConversionPipeline::DataFileFor(const std::string& path) const {
  return data_conv::DataFilePath(destination_, FullPath(path));
}

bool ConversionPipeline::StopRequested() const {
  return stop_requested_ ? stop_requested_() : common::stop_request::Requested() != 0;
}

bool ConversionPipeline::DestinationGone() const { return destination_gone_.load(); }

ConversionPipeline::Claim ConversionPipeline::ClaimOn(const std::string& path) const {
  const std::string full_path = FullPath(path);
  const std::string output_key = common::AsciiLower(data_conv::DataFilePath(destination_, full_path));
  const auto claim = claims_.find(std::hash<std::string>()(output_key));
  if (claim == claims_.end()) return Claim::kNone;
  return claim->second == std::hash<std::string>()(full_path) ? Claim::kSame : Claim::kOther;
}

void ConversionPipeline::ForgetReports(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::set<std::size_t> gone;
  for (const std::string& path : paths) gone.insert(std::hash<std::string>()(FullPath(path)));
  std::erase_if(claims_, [&](const auto& claim) { return gone.count(claim.second) != 0; });
  std::lock_guard lock(mutex_);
  forgotten_.emplace_back(next_index_, paths);
}

void ConversionPipeline::AddReport(const std::string& path) {
  Item item;
  item.path = path;
  item.full_path = FullPath(path);
  item.data_file = data_conv::DataFilePath(destination_, item.full_path);
  item.output_key = common::AsciiLower(item.data_file);
  if (options_.claims) claims_[std::hash<std::string>()(item.output_key)] = std::hash<std::string>()(item.full_path);
  Add(std::move(item));
}

void ConversionPipeline::AddUnreadableFolder(const std::string& folder, const std::string& reason) {
  Item item;
  item.is_report = false;
  item.done = true;
  item.message_lines = FileErrorLine(folder, reason);
  item.messages = 1;
  Add(std::move(item));
}

void ConversionPipeline::AddMessage(const std::string& text) {
  Item item;
  item.is_report = false;
  item.done = true;
  item.message_lines = MessageLine(text);
  item.messages = 1;
  Add(std::move(item));
}

void ConversionPipeline::Add(Item item) {
  std::vector<Item> finished;
  std::unique_lock lock(mutex_);
  // A full queue waits for its head; a stop meanwhile has the flushing
  // thread drop what awaits its name at once, not once its group is due.
  for (;;) {
    TakeFinished(finished);
    if (items_.size() < max_queued_) break;
    if (StopRequested()) commit_wanted_.notify_one();
    head_done_.wait_for(lock, kStopLook);
  }
  item.index = next_index_++;
  if (own_record_) {
    // Only this thread converts: the conversion needs no lock, and nothing
    // is added meanwhile.
    lock.unlock();
    if (item.is_report) Convert(*own_record_, *own_ui_, own_lines_, item);
    lock.lock();
    item.done = !item.staged;
    items_.push_back(std::move(item));
    if (items_.back().staged) AddToGroup(items_.back());
  } else {
    items_.push_back(std::move(item));
    work_added_.notify_one();
  }
  // A full queue waits for the group to be named.
  if (items_.size() >= max_queued_) commit_wanted_.notify_one();
  TakeFinished(finished);
  lock.unlock();
  Report(finished);
}

void ConversionPipeline::AddToGroup(const Item& item) {
  const bool first = group_.empty();
  if (first) group_started_ = std::chrono::steady_clock::now();
  group_.push_back(item.index);
  group_bytes_ += item.staged->Size();
  // The flushing thread waits for the first, to know how long the group may wait,
  // and for a group that is full.
  if (first || group_.size() >= group_files_ || group_bytes_ >= kGroupBytes) commit_wanted_.notify_one();
}

ConversionTotals ConversionPipeline::Finish() {
  for (;;) {
    std::vector<Item> finished;
    bool all_done = false;
    {
      std::unique_lock lock(mutex_);
      finishing_ = true;
      commit_wanted_.notify_one();
      head_done_.wait(lock, [&] {
        TakeFinished(finished);
        return items_.empty() || !finished.empty();
      });
      all_done = items_.empty();
      if (all_done) finishing_ = false;
    }
    Report(finished);
    if (all_done) return totals_;
  }
}

void ConversionPipeline::Convert(data_conv::DataConvRecord& record, platform::ConsoleBackend& ui,
                                 std::ostringstream& lines, Item& item) {
  // After a stop request, or once the destination is gone, the reports not
  // begun are passed over.
  if (StopRequested() || (options_.stop_when_destination_gone && DestinationGone())) {
    item.passed_over = true;
    return;
  }
  record.InputFiles[1] = item.full_path;
  record.CurrentFile = 1;
  common::Sha256 report_hash;
  common::Sha256 data_hash;
  common::raw_file::Attributes report_read;
  bool changed = false;
  // One reading of the report, its lines and its hashes from that reading alone.
  const auto read = [&] {
    lines.str({});
    const long long before = ui.MessageCount();
    data_conv::DataFileOptions options;
    options.staged = &item.staged;
    options.changed_while_read = &changed;
    report_hash = {};
    data_hash = {};
    report_read = {};
    changed = false;
    if (log_ != nullptr) {
      options.report_hash = &report_hash;
      options.report_read = &report_read;
      options.data_hash = &data_hash;
    }
    item.outcome = data_conv::ConvertReportFile(record, item.path, ui, options);
    item.message_lines = lines.str();
    item.messages = ui.MessageCount() - before;
  };
  read();
  // A report that changed while it was read is most likely still being
  // written: read once more, or (watch) left to settle.
  if (changed && options_.read_changing_again) read();
  if (changed) {
    item.changing = true;
    item.message_lines.clear();
    item.messages = 0;
    if (options_.read_changing_again) {
      item.message_lines = MessageLine("File:\n" + item.path +
                                       "\nchanged while it was read, and again when read once more; "
                                       "it was not converted");
      item.messages = 1;
    }
    return;
  }
  if (log_ != nullptr) {
    if (report_read.exists) {
      item.report_read = report_read;
      item.report_sha256 = report_hash.HexDigest();
    }
    if (item.staged) item.data_sha256 = data_hash.HexDigest();
  }
  if (!data_conv::WroteDataFile(item.outcome)) CheckDestination(item);
}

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

bool ConversionPipeline::GroupDue() const {
  if (group_.empty()) return false;
  // A full queue whose first report waits in the open group waits for the
  // group; one whose first report is still being converted waits for that.
  const bool full = items_.size() >= max_queued_ && groups_in_hand_ == 0 && !items_.front().done &&
                    items_.front().staged.has_value();
  return group_.size() >= group_files_ || group_bytes_ >= kGroupBytes || finishing_ || full ||
         std::chrono::steady_clock::now() - group_started_ >= kGroupAge;
}

std::vector<ConversionPipeline::Item*> ConversionPipeline::ItemsOf(const std::vector<std::uint64_t>& indices) {
  // The items stay queued, and in place, until they are done.
  std::vector<Item*> group;
  for (const std::uint64_t index : indices) group.push_back(&At(index));
  return group;
}

void ConversionPipeline::Drop(const std::vector<std::uint64_t>& indices) {
  for (const std::uint64_t index : indices) {
    Item& item = At(index);
    item.staged.reset();
    item.passed_over = true;
    item.done = true;
  }
  head_done_.notify_all();
  work_added_.notify_all();
}

void ConversionPipeline::FlushGroups() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (closing_) return;
    if (StopRequested()) {
      // What is not flushed yet is dropped: the open group and those sealed.
      Drop(std::exchange(group_, {}));
      group_bytes_ = 0;
      for (const std::vector<std::uint64_t>& sealed : std::exchange(to_flush_, {})) {
        Drop(sealed);
        --groups_in_hand_;
      }
    }
    if (GroupDue()) {
      // Named in the order the reports were added, so that of two writing
      // one data file the later is left.
      std::sort(group_.begin(), group_.end());
      to_flush_.push_back(std::exchange(group_, {}));
      group_bytes_ = 0;
      ++groups_in_hand_;
    }
    if (to_flush_.empty() && to_confirm_.empty()) {
      if (group_.empty()) {
        commit_wanted_.wait(lock);
      } else {
        commit_wanted_.wait_until(lock, group_started_ + kGroupAge);
      }
      continue;
    }
    // The groups named so far: the flush made next covers their names too.
    std::deque<Named> named = std::exchange(to_confirm_, {});
    std::vector<std::vector<Item*>> named_items;
    for (const Named& done : named) named_items.push_back(ItemsOf(done.indices));
    std::optional<std::vector<std::uint64_t>> next;
    std::vector<Item*> group;
    if (!to_flush_.empty()) {
      next = std::move(to_flush_.front());
      to_flush_.pop_front();
      group = ItemsOf(*next);
    }
    lock.unlock();
    std::vector<std::string> whole_systems;
    if (next) {
      std::vector<common::StagedFile*> files;
      for (Item* item : group) files.push_back(&*item->staged);
      whole_systems = common::StagedFile::FlushAll(files, [this] { return StopRequested(); });
    }
    for (std::size_t i = 0; i < named.size(); ++i) FlushNames(named_items[i], named[i].folders, whole_systems);
    lock.lock();
    for (const std::vector<Item*>& items : named_items) {
      --groups_in_hand_;
      for (Item* item : items) item->done = true;
    }
    if (!named.empty()) {
      head_done_.notify_all();
      work_added_.notify_all();
    }
    if (next && StopRequested()) {
      Drop(*next);
      --groups_in_hand_;
    } else if (next) {
      to_name_.push_back(std::move(*next));
      name_wanted_.notify_one();
    }
  }
}

void ConversionPipeline::NameGroups() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (closing_) return;
    if (to_name_.empty()) {
      name_wanted_.wait(lock);
      continue;
    }
    std::vector<std::uint64_t> indices = std::move(to_name_.front());
    to_name_.pop_front();
    const std::vector<Item*> group = ItemsOf(indices);
    // The reports forgotten before the group's last item was added.
    std::deque<std::pair<std::uint64_t, std::vector<std::string>>> forgotten;
    while (!forgotten_.empty() && forgotten_.front().first <= indices.back()) {
      forgotten.push_back(std::move(forgotten_.front()));
      forgotten_.pop_front();
    }
    lock.unlock();
    // After a stop the rest of the group is dropped: each is done with no
    // name, and nothing is told of it.
    std::vector<std::string> folders(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
      for (; !forgotten.empty() && forgotten.front().first <= group[i]->index; forgotten.pop_front()) {
        DropWritten(forgotten.front().second);
      }
      if (StopRequested()) {
        group[i]->staged.reset();
        group[i]->passed_over = true;
      } else {
        folders[i] = Name(*group[i]);
      }
    }
    lock.lock();
    // The flushing thread makes the names durable, while the next group is
    // named here.
    to_confirm_.push_back(Named{std::move(indices), std::move(folders)});
    commit_wanted_.notify_one();
  }
}

void ConversionPipeline::FlushNames(const std::vector<Item*>& group, std::vector<std::string>& folders,
                                    const std::vector<std::string>& flushed_already) {
  // The names are durable once the folders holding them are flushed, or the
  // file systems they lie in.
  std::set<std::string> flushed(flushed_already.begin(), flushed_already.end());
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (folders[i].empty() || flushed.count(folders[i]) != 0) continue;
    // A copy: the loop below clears the entries it fails, this one too.
    const std::string folder = folders[i];
    if (common::raw_file::FlushFolder(folder)) {
      flushed.insert(folder);
      continue;
    }
    // Every name given in the folder fails with it, each once; a
    // destination gone is one line for all.
    const std::string reason = common::raw_file::LastErrorText();
    for (std::size_t j = i; j < group.size(); ++j) {
      if (folders[j] != folder) continue;
      group[j]->outcome = data_conv::ReportOutcome::kFailed;
      group[j]->message_lines += FileErrorLine(group[j]->data_file, reason);
      ++group[j]->messages;
      folders[j].clear();
      CheckDestination(*group[j]);
    }
  }
}

void ConversionPipeline::DropWritten(const std::vector<std::string>& forgotten) {
  const std::set<std::string> gone(forgotten.begin(), forgotten.end());
  std::erase_if(written_from_,
                [&](const auto& written) { return gone.count(written_paths_.Path(written.second.report)) != 0; });
}

std::string ConversionPipeline::Name(Item& item) {
  std::string folder;
  try {
    // What has the name now: a file of this run only if it still has the
    // status this run left it with.
    const common::raw_file::Attributes before = common::raw_file::AttributesOf(item.data_file);
    const common::StagedFile::Named named = item.staged->Name();
    folder = named.folder;
    if (DestinationGone()) {
      // It is back.
      std::lock_guard lock(destination_mutex_);
      destination_gone_ = false;
      destination_told_ = false;
    }
    const auto name = static_cast<std::uint32_t>(std::hash<std::string>()(item.output_key));
    // A report writing its own data file again keeps its path's number.
    std::optional<ReportPaths::Id> report;
    if (named.replaced.known) {
      const auto earlier = written_from_.find({named.replaced.device, named.replaced.inode});
      if (earlier != written_from_.end()) {
        const bool same_status =
            (!before.id.known || before.id == named.replaced) && before.changed == earlier->second.changed;
        const bool same_report = written_paths_.Holds(earlier->second.report, item.path);
        if (same_report) report = earlier->second.report;
        if (earlier->second.name == name && same_status && (options_.tell_same_report || !same_report)) {
          item.message_lines +=
              ReplacementLine(item.path, item.data_file, written_paths_.Path(earlier->second.report));
          ++item.messages;
        }
        written_from_.erase(earlier);
      }
    }
    if (named.written.known) {
      const common::raw_file::Attributes after = common::raw_file::AttributesOf(item.data_file);
      if (!after.id.known || after.id == named.written) {
        if (!report) report = written_paths_.Add(item.path);
        written_from_[{named.written.device, named.written.inode}] = Written{*report, name, after.changed};
      }
    }
  } catch (const common::FileError& error) {
    item.outcome = error.InUse() ? data_conv::ReportOutcome::kInUse : data_conv::ReportOutcome::kFailed;
    item.message_lines += FileErrorLine(error.Path(), error.Reason());
    ++item.messages;
    CheckDestination(item);
  }
  item.staged.reset();
  if (after_name_for_test_) after_name_for_test_();
  return folder;
}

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
  if (data_conv::WroteDataFile(result.outcome) && !item.data_sha256.empty()) {
    entry.data_file = ConversionLogEntry::DataFile{FullPath(result.data_file), item.data_sha256};
  }
  entry.outcome = result.outcome;
  entry.watched = result.watched;
  for (std::size_t start = 0; start < result.lines.size();) {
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
    ReportResult result{.path = item.path,
                        .data_file = item.data_file,
                        .outcome = item.outcome,
                        .lines = std::move(item.message_lines),
                        .messages = item.messages,
                        .watched = {},
                        .changing = item.changing};
    if (on_result_) on_result_(result);
    ++totals_.reports;
    if (data_conv::WroteDataFile(result.outcome)) ++totals_.data_files_written;
    text += progress_.Line(totals_.reports, result.path);
    if (result.messages > 0) ++totals_.reports_with_notices;
    totals_.messages += result.messages;
    text += result.lines;
    // The log tells a failure as the lines do: a report that wrote nothing
    // and gives no line (its failure told before, or the destination's one
    // line told for it) gets none.
    if (log_ != nullptr && (data_conv::WroteDataFile(result.outcome) || !result.lines.empty())) {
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

void ConversionPipeline::Work() {
  auto record = std::make_unique<data_conv::DataConvRecord>();
  record->DestinationFolder = destination_;
  std::ostringstream lines;
  platform::ConsoleBackend ui(lines);
  std::unique_lock lock(mutex_);
  for (;;) {
    // The next item in order whose data file no earlier report is writing.
    while (next_to_start_ < items_.size() && !items_[next_to_start_].is_report) ++next_to_start_;
    if (next_to_start_ < items_.size() && busy_.count(items_[next_to_start_].output_key) == 0) {
      const std::size_t position = next_to_start_++;
      // Taken out while converted; its place keeps the index and stays not done.
      Item work = std::move(items_[position]);
      items_[position].index = work.index;
      busy_.insert(work.output_key);
      lock.unlock();

      Convert(*record, ui, lines, work);

      lock.lock();
      busy_.erase(busy_.find(work.output_key));
      // Reports held back behind one for this data file may start now: this
      // worker takes the first itself, the others need waking.
      const bool held_back = next_to_start_ < items_.size() && items_[next_to_start_].output_key == work.output_key;
      work.done = !work.staged;
      // Started items stay queued until done, and the queue holds
      // consecutive indices, so the item is still there at this position.
      Item& placed = At(work.index);
      placed = std::move(work);
      if (placed.staged) AddToGroup(placed);
      if (items_.front().done) head_done_.notify_all();
      if (held_back) work_added_.notify_all();
      continue;
    }
    if (closing_) return;
    work_added_.wait(lock);
  }
}

void OpenLog(std::optional<ConversionLog>& log, const std::string& path, ConversionPipeline& pipeline) {
  log.emplace(path, ThisProgram());
  // Never into a data file, nor into a report a link there came to lead to.
  log->RefuseWhen([files = ConversionFiles{pipeline.Destination(), {}}](const std::string& at) {
    return LogPlaceProblem(at, files);
  });
  if (const std::optional<std::string> notice = log->Open()) pipeline.AddMessage(*notice);
  pipeline.LogTo(&*log);
}

}  // namespace batch
