#include "watch/report_watcher.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <sstream>
#include <system_error>

#include "pipeline/up_to_date.h"
#include "common/messages.h"
#include "common/files/native_path.h"
#include "common/files/path_text.h"
#include "data_conv/find_reports.h"
#include "data_conv/output_name.h"
#include "data_conv/report_name.h"
#include "platform/console/console_backend.h"

namespace batch {

namespace {

using std::chrono::milliseconds;

// A failed conversion is tried again after a pause that doubles each time;
// a report or data file in use is looked at again every second, since it is
// not failed but not free yet.
constexpr milliseconds kFirstRetryPause{1000};
constexpr milliseconds kLongestRetryPause{60000};
constexpr milliseconds kInUsePause{1000};
constexpr milliseconds kNever{milliseconds::max()};

// Data folders and reports of a polled root unchanged for a day (an old
// sequence's) are looked at only by the rescans.
constexpr long long kLongUnchangedNs = 24LL * 3600 * 1'000'000'000;
constexpr long long kTrustNothing = std::numeric_limits<long long>::min();

constexpr const char* kUntoldChange = "a rescan found a change that no notice told";
constexpr const char* kRootUnreadable = "the folder cannot be read";

// The report's bytes, hashed; 0 when it cannot be read (its conversion then
// says why).
std::size_t ContentHash(const std::string& path) {
  const int fd = common::raw_file::OpenForReading(path);
  if (fd == common::raw_file::kInvalid) return 0;
  std::string bytes;
  char buffer[64 * 1024];
  long long n = 0;
  while ((n = common::raw_file::Read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  common::raw_file::Close(fd);
  if (n < 0) return 0;
  const std::size_t hash = std::hash<std::string>()(bytes);
  return hash == 0 ? 1 : hash;
}

std::string MessageLine(const std::string& text) {
  std::ostringstream line;
  platform::ConsoleBackend(line).MessageBox(text, common::kMessageCaption, platform::MB_OK);
  return line.str();
}

bool IsInside(std::string_view path, std::string_view folder) {
  if (path.size() <= folder.size() || path.substr(0, folder.size()) != folder) return false;
  return common::EndsInPathSeparator(folder) || common::IsPathSeparator(path[folder.size()]);
}

// A pass rescans at every look.
WatchSettings OnePassOr(WatchSettings settings) {
  if (settings.once) settings.rescan = std::chrono::milliseconds(0);
  return settings;
}

}  // namespace

ReportWatcher::ReportWatcher(WatchSettings settings, ConversionPipeline& pipeline, WatchClock& clock,
                             std::function<bool()> stop_requested, NoticeSource* notices)
    : settings_(OnePassOr(std::move(settings))),
      pipeline_(pipeline),
      clock_(clock),
      stop_requested_(std::move(stop_requested)),
      notices_(notices),
      roots_(settings_.folders.size()) {
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    Root& root = roots_[i];
    root.folder = settings_.folders[i];
    root.prefix = common::JoinPath(root.folder, "");
    root.absolute = pipeline_.FullPath(root.folder);
    root.wants_notices = notices_ != nullptr && settings_.notices != NoticeUse::kNowhere;
    root.listings = ListingCache(common::SystemPathText(root.folder));
  }
  // A folder given twice, or inside another folder given, is looked at as
  // part of that one: each report has one entry.
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    for (std::size_t j = 0; j < roots_.size() && !roots_[i].within; ++j) {
      const std::string& inner = roots_[i].prefix;
      const std::string& outer = roots_[j].prefix;
      if (i != j && inner.compare(0, outer.size(), outer) == 0 && (inner.size() > outer.size() || j < i)) {
        roots_[i].within = j;
      }
    }
  }
  pipeline_.OnResult([this](ReportResult& result) { HandleResult(result); });
}

std::size_t ReportWatcher::Watched() const {
  std::size_t count = 0;
  for (const Root& root : roots_) count += root.reports.size();
  return count;
}

std::vector<RootState> ReportWatcher::Roots() const {
  std::vector<RootState> states;
  for (const Root& root : roots_) {
    const Root& looked = root.within ? roots_[*root.within] : root;
    states.push_back({root.folder, looked.watch.ByNotice(), looked.watch.PolledBecause()});
  }
  return states;
}

std::size_t ReportWatcher::RootOf(const std::string& path) const {
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (!roots_[i].within && path.compare(0, roots_[i].prefix.size(), roots_[i].prefix) == 0) return i;
  }
  return 0;
}

ReportWatcher::Pending& ReportWatcher::PendingFor(std::size_t root, std::string_view key) {
  return pending_[{root, key}];
}

std::string_view ReportWatcher::KeyOf(const Root& root, const std::string& path) {
  std::string_view key(path);
  if (key.substr(0, root.prefix.size()) == root.prefix) key.remove_prefix(root.prefix.size());
  return key;
}

LookCounts ReportWatcher::Look() {
  ++look_;
  now_ = clock_.Now();
  LookCounts counts;
  TakeNotices(&counts);
  std::vector<std::pair<std::size_t, bool>> full_looks;  // roots looked at in full, and whether by a rescan
  for (std::size_t i = 0; i < roots_.size() && !counts.stopped; ++i) {
    Root& root = roots_[i];
    if (root.within) continue;
    const bool rescan = !root.looked || now_ >= root.next_rescan;
    if (rescan || (!root.watch.ByNotice() && now_ >= root.next_poll)) {
      LookInFull(i, rescan, counts);
      if (!counts.stopped) full_looks.emplace_back(i, rescan);
    } else if (root.watch.ByNotice()) {
      LookWhereNoticed(i, counts);
    }
    GiveUpClaims();
  }
  CheckDestination();
  if (restore_due_ && !counts.stopped) RestoreDestination(counts);
  if (!counts.stopped) VisitPending(counts);
  pipeline_.Finish();
  if (!counts.stopped) EndFullLooks(full_looks);
  for (const std::string& note : notes_) {
    if (on_note_) on_note_(note);
  }
  notes_.clear();
  return counts;
}

milliseconds ReportWatcher::NextLook() const {
  if (restore_due_) return now_;
  milliseconds next = kNever;
  for (const Root& root : roots_) {
    if (root.within) continue;
    if (!root.looked) return now_;
    next = std::min(next, root.next_rescan);
    if (!root.watch.ByNotice()) next = std::min(next, root.next_poll);
    if (root.watch.ByNotice() && !root.noticed.empty()) return now_;
  }
  for (const auto& [path, pending] : pending_) next = std::min(next, pending.due);
  return next;
}

std::vector<std::string> ReportWatcher::FoldersWithoutReports() const {
  std::vector<std::string> folders;
  for (const Root& root : roots_) {
    const Root& looked = root.within ? roots_[*root.within] : root;
    // Its reports lie in the root that looks at it, below it.
    const std::string_view below = std::string_view(root.prefix).substr(looked.prefix.size());
    const bool found = std::any_of(looked.reports.begin(), looked.reports.end(),
                                   [&](const auto& report) { return report.first.starts_with(below); });
    const bool unreadable = std::any_of(unreadable_.begin(), unreadable_.end(), [&](const std::string& folder) {
      return folder == root.folder || IsInside(folder, root.folder);
    });
    if (!found && !unreadable) folders.push_back(root.folder);
  }
  return folders;
}

void ReportWatcher::GiveUpClaims() {
  if (gone_.empty()) return;
  pipeline_.ForgetReports(gone_);
  gone_.clear();
}

void ReportWatcher::CheckDestination() {
  const common::raw_file::Target destination = common::raw_file::ResolveTarget(pipeline_.Destination());
  if (!destination.attributes.folder) {
    destination_lost_ = true;
    return;
  }
  // Removed and made again since the last check: another folder, or one
  // that took the identity of the old (a freed inode given again), which a
  // data file known to be there tells.
  const common::raw_file::FileId& id = destination.attributes.id;
  const bool replaced = (destination_id_.known && id.known && id != destination_id_) ||
                        (!known_data_file_.empty() && !common::raw_file::AttributesOf(known_data_file_).exists);
  destination_id_ = id;
  if (!destination_lost_ && !replaced) return;
  destination_lost_ = false;
  restore_due_ = true;
}

void ReportWatcher::RestoreDestination(LookCounts& counts) {
  // The rule of a watch begun anew, over the destination as it is now: what
  // it lost is written again, in path order, and a data file written from
  // here on makes no other report up to date. Reports whose conversion
  // failed while it was gone are part of it, so that a retry coming later
  // does not put an earlier report's data file over a later one's.
  restore_due_ = false;
  known_data_file_.clear();
  pipeline_.ForgetClaims();
  for (std::size_t index = 0; index < roots_.size(); ++index) {
    Root& root = roots_[index];
    if (root.within) continue;
    std::vector<std::string_view> keys;
    for (const auto& [key, entry] : root.reports) {
      if (entry.state == State::kSettled || entry.state == State::kRetried) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    for (const std::string_view key : keys) {
      if (stop_requested_()) {
        counts.stopped = true;
        return;
      }
      const std::string path = root.prefix + std::string(key);
      Entry& entry = root.reports.find(key)->second;
      // A report that changed since it was last looked at settles first, as
      // at any look; one gone is forgotten by the next.
      const common::raw_file::Attributes status = common::raw_file::AttributesOf(path);
      counts.statuses += 2;
      if (!status.exists) continue;
      if (status.size != entry.size || status.modified != entry.modified || status.regular != entry.regular) {
        Note(entry, status);
        Settle(index, key, entry, counts);
        continue;
      }
      const std::string data_file =
          data_conv::DataFilePath(pipeline_.Destination(), common::JoinPath(root.absolute, key));
      if (pipeline_.ClaimOn(path) != ConversionPipeline::Claim::kOther &&
          DataFileIsNewer(data_file, entry.modified)) {
        if (known_data_file_.empty()) known_data_file_ = data_file;
        if (entry.state == State::kRetried) {
          entry.state = State::kSettled;
          EndPending(index, key);
        }
        continue;
      }
      Convert(path, entry, counts);
    }
  }
}

void ReportWatcher::TakeNotices(LookCounts* counts) {
  if (notices_ == nullptr) return;
  taken_.clear();
  notices_->Take(taken_);
  for (Notice& notice : taken_) {
    if (counts != nullptr) ++counts->notices;
    if (notice.root >= roots_.size()) continue;
    Root& root = roots_[notice.root];
    if (notice.lost) {
      FallBack(notice.root, notice.reason, true);
      continue;
    }
    if (!root.watch.Watching()) continue;
    const auto [it, added] = root.noticed.emplace(std::move(notice.path), notice.kind);
    if (!added && it->second != notice.kind) it->second = Notice::Kind::kUnknown;
  }
}

void ReportWatcher::StartNotices(std::size_t index) {
  Root& root = roots_[index];
  if (settings_.notices == NoticeUse::kLocalDisks && !notices_->OnLocalDisk(root.folder)) {
    // A share, or a kind that cannot be told: polled as wanted.
    root.watch.NotStarted({});
    return;
  }
  if (const std::string problem = notices_->WatchRoot(index, root.folder); !problem.empty()) {
    root.watch.NotStarted(problem);
    return;
  }
  root.watch.Started(!root.looked);
}

void ReportWatcher::FallBack(std::size_t index, const std::string& reason, bool restart_at_next_look) {
  Root& root = roots_[index];
  if (root.watch.Watching()) notices_->EndRoot(index);
  if (root.watch.Failed(reason, restart_at_next_look)) TellFallBack(root, reason);
  root.evaluating = false;
  root.next_poll = now_;
}

void ReportWatcher::TellFallBack(const Root& root, const std::string& reason) {
  notes_.push_back("Watch: change notices for " + platform::PrintedText(root.folder) + " failed: " + reason +
                   "; it is polled every " + SecondsText(settings_.interval) +
                   " s until a rescan finds them complete\n");
}

void ReportWatcher::TellDistrust(std::size_t index) {
  Root& root = roots_[index];
  const ListingCache::Distrust distrust = root.listings.Distrusted();
  if (distrust == ListingCache::Distrust::kNone || root.distrust_told) return;
  root.distrust_told = true;
  const std::string polled =
      "; it is polled every " + SecondsText(settings_.interval) + " s, every folder read in full\n";
  notes_.push_back(distrust == ListingCache::Distrust::kNotKept
                       ? "Watch: the folder times under " + root.folder + " are not kept (dated before 1980)" + polled
                       : "Watch: a rescan of " + root.folder + " found entries that its folder times did not announce" +
                             polled);
}

void ReportWatcher::LookInFull(std::size_t index, bool rescan, LookCounts& counts) {
  Root& root = roots_[index];
  if (rescan) ++counts.rescans;
  if (root.wants_notices && root.watch.StartDue(rescan)) StartNotices(index);
  // What notices named so far is covered by this look; what they name while
  // it runs may be later than the look, and waits for the next.
  root.covered.clear();
  for (auto& [path, kind] : root.noticed) root.covered.insert(path);
  root.noticed.clear();
  root.evaluating = root.watch.Counting();
  root.unannounced.clear();
  // A root watched by notice has no use for kept listings (left from when
  // it was polled).
  if (rescan && root.watch.ByNotice()) root.listings.Clear();
  if (!Walk(index, root.folder, rescan, counts)) {
    counts.stopped = true;
    root.evaluating = false;
    return;
  }
  TellDistrust(index);
  for (auto it = root.reports.begin(); it != root.reports.end();) {
    if (it->second.look == look_) {
      ++it;
      continue;
    }
    // A report the look did not find is forgotten.
    Changed(index, root.prefix + it->first);
    Forget(index, it->first, it->second);
    it = root.reports.erase(it);
  }
  root.looked = true;
  if (unreadable_now_.count(root.folder) != 0 && root.watch.Watching()) FallBack(index, kRootUnreadable, false);
  root.watch.LookEnded();
  // Counted from the end of the look: a look that takes longer than the
  // interval (a large tree under a slow file system) still leaves the
  // interval idle before the next.
  const milliseconds ended = clock_.Now();
  root.next_poll = ended + settings_.interval;
  if (rescan) root.next_rescan = ended + settings_.rescan;
}

void ReportWatcher::EndFullLooks(const std::vector<std::pair<std::size_t, bool>>& looked) {
  // The notices for changes the looks found may still have been on their
  // way while they ran.
  bool taken = false;
  for (const auto& [index, rescan] : looked) {
    Root& root = roots_[index];
    const bool evaluated = root.evaluating;
    root.evaluating = false;
    if (evaluated && !root.unannounced.empty() && !taken) {
      TakeNotices(nullptr);
      taken = true;
    }
    bool untold = false;
    if (evaluated) {
      for (const std::string& path : root.unannounced) untold = untold || !Told(root, path);
    }
    root.unannounced.clear();
    root.covered.clear();
    if (untold) {
      // Polled from now on, or still, its notices running: they are
      // complete once a whole period between two rescans passes without
      // such a change.
      if (root.watch.UntoldChange(kUntoldChange)) {
        TellFallBack(root, kUntoldChange);
        root.next_poll = now_;
      }
      continue;
    }
    if (rescan && root.watch.RescanEnded(evaluated)) {
      notes_.push_back("Watch: change notices for " + platform::PrintedText(root.folder) +
                       " are complete again; it is no longer polled\n");
    }
  }
}

bool ReportWatcher::Told(const Root& root, const std::string& path) const {
  // A notice for the report, or for a folder above it.
  std::string_view part(path);
  while (part.size() > root.prefix.size()) {
    const std::string text(part);
    if (root.covered.count(text) != 0 || root.noticed.count(text) != 0) return true;
    const std::size_t separator = part.find_last_of(common::kPathSeparators);
    if (separator == std::string_view::npos) break;
    part = part.substr(0, separator);
  }
  return false;
}

void ReportWatcher::Changed(std::size_t index, const std::string& path) {
  Root& root = roots_[index];
  if (root.evaluating) root.unannounced.push_back(path);
}

void ReportWatcher::LookWhereNoticed(std::size_t index, LookCounts& counts) {
  Root& root = roots_[index];
  std::map<std::string, Notice::Kind> noticed;
  noticed.swap(root.noticed);
  std::string walked;  // the last folder walked: what lies inside it was looked at
  for (const auto& [path, kind] : noticed) {
    if (stop_requested_()) {
      counts.stopped = true;
      return;
    }
    if (!walked.empty() && IsInside(path, walked)) continue;
    if (data_conv::IsReportFileName(common::NamePart(path)) && kind != Notice::Kind::kFolder) {
      if (!Visit(index, path, nullptr, counts)) {
        counts.stopped = true;
        return;
      }
      continue;
    }
    if (kind == Notice::Kind::kFile) continue;
    std::error_code error;
    const auto status = std::filesystem::symlink_status(common::SystemFsPath(path), error);
    if (status.type() == std::filesystem::file_type::directory) {
      if (!Walk(index, path, false, counts)) {
        counts.stopped = true;
        return;
      }
      walked = path;
    } else if (status.type() == std::filesystem::file_type::not_found) {
      ForgetBelow(index, path);
    }
  }
}

bool ReportWatcher::Walk(std::size_t index, const std::string& folder, bool rescan, LookCounts& counts) {
  Root& root = roots_[index];
  data_conv::ReportSearch search;
  search.on_report = [&](const data_conv::FoundReport& report) {
    return Visit(index, report.path, report.listed, counts);
  };
  search.on_error = [&](const std::string& path, const std::string& reason) { FolderUnreadable(path, reason); };
  // Folders get their watches at the first look of a watch begun anew,
  // where notices lead, and at the rescans of a root whose notices are on
  // trial; the rescan of a root whose notices serve, and the polls in a
  // trial, leave them be.
  const bool add_watches = root.watch.Watching() && (!root.watch.Counting() || root.watch.ByNotice() != rescan);
  search.on_folder = [&](const std::string& path) {
    if (!add_watches || !root.watch.Watching()) return;
    const std::string problem = notices_->WatchFolder(index, path);
    if (!problem.empty()) FallBack(index, problem, false);
  };
  if (!root.watch.ByNotice() && !settings_.once) {
    // A polled root keeps its listings: a rescan reads every folder anew
    // for the polls after it, and between rescans a poll trusts what has
    // not changed for long.
    if (!rescan) trust_before_ = WallNowNs() - kLongUnchangedNs;
    search.list = [&](const std::string& path, std::vector<data_conv::ListedEntry>& entries,
                      const data_conv::OnEntryError& on_entry_error) {
      return rescan ? root.listings.Relist(path, entries, on_entry_error)
                    : root.listings.List(path, entries, on_entry_error, trust_before_);
    };
  }
  unreadable_now_.clear();
  const bool complete = data_conv::FindReports(folder, search);
  trust_before_ = kTrustNothing;
  if (!complete) return false;
  // The folders told as unreadable inside it that it could read now.
  for (auto it = unreadable_.begin(); it != unreadable_.end();) {
    const bool inside = *it == folder || IsInside(*it, folder);
    it = inside && unreadable_now_.count(*it) == 0 ? unreadable_.erase(it) : std::next(it);
  }
  return true;
}

void ReportWatcher::FolderUnreadable(const std::string& folder, const std::string& reason) {
  // Once until it can be listed again, not at every look.
  unreadable_now_.insert(folder);
  if (!unreadable_.insert(folder).second) return;
  const bool root = std::any_of(roots_.begin(), roots_.end(), [&](const Root& each) { return each.folder == folder; });
  if (!(root && settings_.roots_told_elsewhere)) pipeline_.AddUnreadableFolder(folder, reason);
}

void ReportWatcher::VisitPending(LookCounts& counts) {
  // By root, then in path order, as full looks go. The keys stay while
  // their reports are visited: only a report's own visit forgets it.
  std::vector<std::pair<std::size_t, std::string_view>> due;
  for (const auto& [key, pending] : pending_) {
    if (pending.due <= now_) due.push_back(key);
  }
  for (const auto& [root, key] : due) {
    if (!Visit(root, roots_[root].prefix + std::string(key), nullptr, counts)) {
      counts.stopped = true;
      return;
    }
  }
}

bool ReportWatcher::Visit(std::size_t index, const std::string& path, const common::raw_file::Attributes* listed,
                          LookCounts& counts) {
  if (stop_requested_()) return false;
  Root& root = roots_[index];
  ++counts.reports;
  const std::string_view key = KeyOf(root, path);
  const auto found = root.reports.find(key);
  // A poll passes over reports converted and unchanged for long: the next
  // rescan looks at them.
  if (listed == nullptr && found != root.reports.end() && found->second.state == State::kSettled &&
      found->second.modified < trust_before_) {
    found->second.look = look_;
    return true;
  }
  common::raw_file::Attributes status;
  if (listed != nullptr) {
    status = *listed;
  } else {
    status = common::raw_file::AttributesOf(path);
    ++counts.statuses;
  }
  if (!status.exists) {
    // Gone since the folder was listed, or since a notice named it.
    if (found != root.reports.end()) {
      Changed(index, path);
      Forget(index, found->first, found->second);
      root.reports.erase(found);
    }
    return true;
  }
  if (found == root.reports.end()) {
    // Met for the first time: at start, or back with a folder that was away.
    // A report converted by an earlier run waits for its next change; a
    // data file this run wrote from another report is not its.
    ++counts.statuses;
    const std::string data_file =
        data_conv::DataFilePath(pipeline_.Destination(), common::JoinPath(root.absolute, key));
    const bool converted = pipeline_.ClaimOn(path) != ConversionPipeline::Claim::kOther &&
                           DataFileIsNewer(data_file, status.modified);
    if (converted && known_data_file_.empty()) known_data_file_ = data_file;
    Entry entry;
    Note(entry, status);
    entry.look = look_;
    const auto added = root.reports.emplace(std::string(key), entry).first;
    if (!converted) Settle(index, added->first, added->second, counts);
    if (root.looked) Changed(index, path);
    return true;
  }
  Entry& entry = found->second;
  if (entry.look == look_) return true;  // a folder given twice: once a look
  entry.look = look_;

  if (status.size != entry.size || status.modified != entry.modified || status.regular != entry.regular) {
    Note(entry, status);
    Settle(index, found->first, entry, counts);
    Changed(index, path);
    return true;
  }
  if (entry.state == State::kSettled) return true;
  const auto pending = pending_.find({index, found->first});
  if (pending != pending_.end() && now_ < pending->second.due) {
    if (entry.state == State::kSettling) ++counts.waiting;
    return true;
  }
  if (entry.state == State::kSettling) {
    const std::size_t content = ContentHash(path);
    ++counts.reads;
    entry.state = State::kSettled;
    if (content != 0 && content == entry.content) {
      EndPending(index, found->first);
      return true;
    }
    entry.content = content;
  }
  if (pending != pending_.end()) pending->second.due = now_ + kLongestRetryPause;  // until its result
  Convert(path, entry, counts);
  return !stop_requested_();
}

void ReportWatcher::Note(Entry& entry, const common::raw_file::Attributes& status) {
  entry.size = status.size;
  entry.modified = status.modified;
  entry.regular = status.regular;
}

void ReportWatcher::Settle(std::size_t index, std::string_view key, Entry& entry, LookCounts& counts) {
  entry.state = State::kSettling;
  Pending& pending = PendingFor(index, key);
  pending.due = now_ + settings_.settle;
  pending.pause = milliseconds(0);
  ++counts.waiting;
}

void ReportWatcher::Convert(const std::string& path, Entry& entry, LookCounts& counts) {
  ++counts.converted;
  if (!entry.future_told) {
    // Its data file will be older than it: every start converts it again.
    if (const std::string notice = FutureDateNotice(path, entry.modified); !notice.empty()) {
      entry.future_told = true;
      pipeline_.AddMessage(notice);
    }
  }
  // Before it is added: with one thread its result may come back at once.
  entry.state = State::kConverting;
  pipeline_.AddReport(path);
}

void ReportWatcher::HandleResult(ReportResult& result) {
  const std::size_t index = RootOf(result.path);
  Root& root = roots_[index];
  result.watched = root.watch.ByNotice() ? "by notice" : "polled";
  const auto found = root.reports.find(KeyOf(root, result.path));
  if (found == root.reports.end()) return;
  if (data_conv::WroteDataFile(result.outcome)) {
    known_data_file_ = result.data_file;
    found->second.state = State::kSettled;
    EndPending(index, found->first);
    if (on_written_) on_written_(result.path);
    return;
  }
  // Failed, in use or still changing: looked at again, its bytes not taken
  // as converted meanwhile.
  if (pipeline_.DestinationGone()) destination_lost_ = true;
  found->second.content = 0;
  Pending& pending = PendingFor(index, found->first);
  if (result.changing) {
    // Still being written: converted once it stays unchanged for the settle time.
    found->second.state = State::kSettling;
    pending.due = now_ + settings_.settle;
    pending.pause = milliseconds(0);
    return;
  }
  found->second.state = State::kRetried;
  const bool in_use = result.outcome == data_conv::ReportOutcome::kInUse;
  pending.pause = in_use ? kInUsePause
                         : pending.pause < kFirstRetryPause ? kFirstRetryPause
                                                             : std::min(pending.pause * 2, kLongestRetryPause);
  pending.due = now_ + pending.pause;
  // With the destination gone the pipeline gave one line for it in place of
  // the lines of the reports it failed, this one's included: that line
  // stays, and the report's own reason is told once it is tried with the
  // destination back.
  if (pipeline_.DestinationGone()) return;
  std::string text = result.lines;
  if (in_use) {
    // The report, or else the data file it replaces.
    const int fd = common::raw_file::OpenForReading(result.path);
    const bool report_in_use = fd == common::raw_file::kInvalid && common::raw_file::LastErrorIsInUse();
    if (fd != common::raw_file::kInvalid) common::raw_file::Close(fd);
    text = MessageLine("File:\n" + (report_in_use ? result.path : result.data_file) +
                       "\nis in use by another program; it is converted when it is free");
    result.messages = 1;
  }
  // Its lines once, and again only when they change.
  if (text.empty()) return;
  std::string& told = told_[{index, found->first}];
  if (text == told) {
    result.lines.clear();
    result.messages = 0;
    return;
  }
  told = text;
  result.lines = std::move(text);
}

void ReportWatcher::Forget(std::size_t root, std::string_view key, const Entry& entry) {
  if (entry.state != State::kSettled) EndPending(root, key);
  gone_.push_back(roots_[root].prefix + std::string(key));
}

void ReportWatcher::EndPending(std::size_t root, std::string_view key) {
  pending_.erase({root, key});
  told_.erase({root, key});
}

void ReportWatcher::ForgetBelow(std::size_t index, const std::string& folder) {
  Root& root = roots_[index];
  const std::string_view below = KeyOf(root, folder);
  for (auto it = root.reports.begin(); it != root.reports.end();) {
    const std::string_view key = it->first;
    if (key.size() > below.size() && key.substr(0, below.size()) == below &&
        common::IsPathSeparator(key[below.size()])) {
      Forget(index, key, it->second);
      it = root.reports.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace batch
