#include "batch/report_watcher.h"

#include <algorithm>

#include "batch/up_to_date.h"
#include "common/path_text.h"
#include "data_conv/find_reports.h"
#include "data_conv/output_name.h"

namespace batch {

namespace {

// `since` of a report converted, or taken as converted: nothing to wait for.
constexpr std::uint64_t kSettled = (std::uint64_t{1} << 63) - 1;

// 64-bit FNV-1a. Two of 100,000 paths share a hash with a chance of about
// one in 4 * 10^9; the watcher would then take them for one report.
class Hash {
 public:
  void Add(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      value_ = (value_ ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ULL;
    }
  }
  void Add(std::uint64_t number) {
    for (int shift = 0; shift < 64; shift += 8) {
      const char byte = static_cast<char>((number >> shift) & 0xff);
      Add(&byte, 1);
    }
  }
  std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

std::uint64_t HashOf(const std::string& text) {
  Hash hash;
  hash.Add(text.data(), text.size());
  return hash.Value();
}

std::uint64_t StatusHash(const common::raw_file::Attributes& status) {
  Hash hash;
  hash.Add(static_cast<std::uint64_t>(status.size));
  hash.Add(static_cast<std::uint64_t>(status.modified));
  hash.Add(status.regular ? 1 : 0);
  return hash.Value();
}

// The report's bytes, hashed; 0 when it cannot be read (its conversion then
// says why).
std::uint64_t ContentHash(const std::string& path) {
  const int fd = common::raw_file::OpenForReading(path);
  if (fd == common::raw_file::kInvalid) return 0;
  Hash hash;
  std::vector<char> buffer(64 * 1024);
  long long n = 0;
  while ((n = common::raw_file::Read(fd, buffer.data(), buffer.size())) > 0) {
    hash.Add(buffer.data(), static_cast<std::size_t>(n));
  }
  common::raw_file::Close(fd);
  if (n < 0) return 0;
  return hash.Value() == 0 ? 1 : hash.Value();
}

// A clock time as `since` holds it.
std::uint64_t Since(std::int64_t now) { return static_cast<std::uint64_t>(now > 0 ? now : 0); }

struct ByKey {
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return KeyOf(a) < KeyOf(b);
  }
  template <typename T>
  static const auto& KeyOf(const T& value) {
    if constexpr (requires { value.key; }) {
      return value.key;
    } else {
      return value;
    }
  }
};

}  // namespace

ReportWatcher::ReportWatcher(WatchSettings settings, ConversionPipeline& pipeline, WatchClock& clock,
                             std::function<bool()> stop_requested)
    : settings_(std::move(settings)), pipeline_(pipeline), clock_(clock), stop_requested_(std::move(stop_requested)) {
  for (const std::string& folder : settings_.folders) absolute_folders_.push_back(pipeline_.FullPath(folder));
  pipeline_.OnResult([this](ReportResult& result) {
    if (on_written_ && data_conv::WroteDataFile(result.outcome)) on_written_(result.path);
  });
}

LookCounts ReportWatcher::Look() {
  ++look_;
  LookCounts counts;
  for (std::size_t folder = 0; folder < settings_.folders.size() && !counts.stopped; ++folder) {
    counts.stopped = !data_conv::FindReports(
        settings_.folders[folder], [&](const std::string& path) { return Visit(folder, path, counts); },
        [&](const std::string& unreadable, const std::string& reason) { FolderUnreadable(unreadable, reason); });
  }
  pipeline_.Finish();
  EndLook(!counts.stopped);
  return counts;
}

ReportWatcher::Key ReportWatcher::KeyOf(std::size_t folder, const std::string& path, std::string& data_file) const {
  // The data file is named from the report's full path, as the data command
  // names it; the folder's own part of it is made absolute once.
  std::string_view rest(path);
  rest.remove_prefix(std::min(settings_.folders[folder].size(), rest.size()));
  while (!rest.empty() && common::IsPathSeparator(rest.front())) rest.remove_prefix(1);
  data_file = data_conv::DataFilePath(settings_.destination, common::JoinPath(absolute_folders_[folder], rest));
  return Key{HashOf(common::AsciiLower(data_file)), HashOf(path)};
}

ReportWatcher::Table::iterator ReportWatcher::Find(const Key& key) {
  const auto end = table_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  const auto it = std::lower_bound(table_.begin(), end, key, ByKey{});
  return it != end && it->key == key ? it : table_.end();
}

bool ReportWatcher::Visit(std::size_t folder, const std::string& path, LookCounts& counts) {
  if (stop_requested_()) return false;
  ++counts.reports;
  const common::raw_file::Attributes status = common::raw_file::AttributesOf(path);
  ++counts.statuses;
  if (!status.exists) return true;  // gone since the folder was listed
  const std::int64_t now = clock_.Now().count();
  std::string data_file;
  const Key key = KeyOf(folder, path, data_file);
  const std::uint64_t seen = StatusHash(status);
  const std::uint64_t look = look_ & 1;
  const auto found = Find(key);
  if (found == table_.end()) {
    // Met for the first time: at start, or back with a folder that was away.
    // A report converted by an earlier run waits for its next change.
    ++counts.statuses;
    const bool converted = DataFileIsNewer(data_file, status.modified);
    if (!converted) ++counts.waiting;
    table_.push_back(Entry{key, seen, 0, (converted ? kSettled : Since(now)) & kSettled, look & 1});
    return true;
  }
  Entry& entry = *found;
  if (entry.look == look) return true;  // a folder given twice: once a look
  entry.look = look & 1;

  if (seen != entry.seen) {
    entry.seen = seen;
    entry.since = Since(now) & kSettled;
    ++counts.waiting;
    return true;
  }
  if (entry.since == kSettled) return true;
  if (now - static_cast<std::int64_t>(entry.since) < settings_.settle.count()) {
    ++counts.waiting;
    return true;
  }
  const std::uint64_t content = ContentHash(path);
  ++counts.reads;
  entry.since = kSettled;
  if (content != 0 && content == entry.content) return true;
  entry.content = content;
  ++counts.converted;
  pipeline_.AddReport(path);
  return !stop_requested_();
}

void ReportWatcher::FolderUnreadable(const std::string& folder, const std::string& reason) {
  // Once until it can be listed again, not at every look.
  if (unreadable_now_.insert(folder).second && unreadable_.count(folder) == 0) {
    pipeline_.AddUnreadableFolder(folder, reason);
  }
}

void ReportWatcher::EndLook(bool complete) {
  // The reports new in this look are sorted in.
  const auto middle = table_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  std::sort(middle, table_.end(), ByKey{});
  table_.erase(std::unique(middle, table_.end(), [](const Entry& a, const Entry& b) { return a.key == b.key; }),
               table_.end());
  std::inplace_merge(table_.begin(), table_.begin() + static_cast<std::ptrdiff_t>(sorted_), table_.end(), ByKey{});
  // A report this look did not find is forgotten, unless the look was cut
  // short; then each counts as found, so that the next look finds it anew.
  const std::uint64_t look = look_ & 1;
  if (complete) {
    std::erase_if(table_, [&](const Entry& entry) { return entry.look != look; });
  } else {
    for (Entry& entry : table_) entry.look = look & 1;
  }
  sorted_ = table_.size();
  if (complete) {
    unreadable_.swap(unreadable_now_);
  } else {
    unreadable_.insert(unreadable_now_.begin(), unreadable_now_.end());
  }
  unreadable_now_.clear();
}

}  // namespace batch
