// The listings a poll keeps, against a model of the folder tree: random
// files and folders are made, removed and moved, each change either moving
// the times of the folders it touches to a new value or leaving them as
// they were (as a share may), and the cache is asked between the changes.
// Its answers must be listings the folder really had:
// - without trust, the listing it has now, or one it had since its time took
//   its present value (a change that leaves the time cannot be seen);
// - with trust (a folder of no folders taken without looking), a listing
//   that path showed at some moment;
// - a new reading (Relist), the listing it has now;
// - for a path that holds no folder, no listing without trust.
#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/files/native_path.h"
#include "fuzz/scratch.h"
#include "watch/listing_cache.h"
#include "watch/watch_clock.h"

namespace {

namespace fs = std::filesystem;

// A folder's listing as a search sees it: its folders, and its files named
// like a report.
using Listing = std::set<std::pair<std::string, bool>>;  // name, whether a folder

constexpr const char* kNames[] = {"a", "b.D", "C", "\xc3\xbc", "x y", "epatemp.txt", "EPATEMP.TXT", "other.txt"};

bool IsReportName(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name == "epatemp.txt";
}

struct Folder {
  int id = 0;
  std::map<std::string, std::unique_ptr<Folder>> folders;
  std::set<std::string> files;

  Listing Listed() const {
    Listing listing;
    for (const auto& [name, folder] : folders) listing.insert({name, true});
    for (const std::string& name : files) {
      if (IsReportName(name)) listing.insert({name, false});
    }
    return listing;
  }
  bool Holds(const std::string& name) const { return folders.count(name) != 0 || files.count(name) != 0; }
};

// What a folder of the model went through since its time took its present
// value.
struct Identity {
  long long time = 0;
  std::vector<Listing> since_time;
};

class Model {
 public:
  explicit Model(fs::path root) : root_(std::move(root)) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    top_.id = NewIdentity(top_);
    SetTime(top_, "");
    Record();
  }

  // Every folder with its path from the root ("" for the root, "a/b" below).
  std::vector<std::pair<std::string, Folder*>> Folders() {
    std::vector<std::pair<std::string, Folder*>> all;
    Collect("", top_, all);
    return all;
  }

  std::string Real(const std::string& relative) const {
    return common::FromPath(relative.empty() ? root_ : root_ / common::ToPath(relative));
  }
  static std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
  }

  Folder* Find(const std::string& relative) {
    for (auto& [path, folder] : Folders()) {
      if (path == relative) return folder;
    }
    return nullptr;
  }
  const Identity& IdentityOf(const Folder& folder) const { return identities_.at(folder.id); }
  const std::set<Listing>& ShownAt(const std::string& relative) { return shown_at_[relative]; }
  const std::set<std::string>& EveryPath() const { return every_path_; }

  // After a change of what the folders hold: each moves its time to a new
  // one (long past or recent) or keeps it, as the input says.
  void Changed(const std::vector<std::pair<std::string, Folder*>>& touched, FuzzedDataProvider& input) {
    for (const auto& [path, folder] : touched) {
      Identity& identity = identities_[folder->id];
      if (input.ConsumeBool()) {
        identity.time = NewTime(input.ConsumeBool());
        identity.since_time = {folder->Listed()};
      } else {
        identity.since_time.push_back(folder->Listed());
      }
      SetTime(*folder, path);
    }
    Record();
  }

  // A new time, changing nothing else.
  void Touched(const std::string& path, Folder& folder, bool recent) {
    Identity& identity = identities_[folder.id];
    identity.time = NewTime(recent);
    identity.since_time = {folder.Listed()};
    SetTime(folder, path);
  }

  int NewIdentity(const Folder& folder) {
    const int id = next_id_++;
    identities_[id] = {NewTime(false), {folder.Listed()}};
    return id;
  }
  void Forget(const Folder& folder) {
    identities_.erase(folder.id);
    for (const auto& [name, below] : folder.folders) Forget(*below);
  }
  // The folder's time on disk as the model has it.
  void SetTime(const Folder& folder, const std::string& path) {
    const long long time = identities_.at(folder.id).time;
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(time / 1000000000), time % 1000000000}};
    fuzz::Require(utimensat(AT_FDCWD, Real(path).c_str(), times, 0) == 0, "a folder's time can be set");
  }

 private:
  // A time never given before: long past, so the listing may be kept, or
  // just now, so it may not.
  long long NewTime(bool recent) {
    ++times_given_;
    return recent ? batch::WallNowNs() + times_given_ : 1000000000000000000LL + times_given_ * 1000000000LL;
  }
  static void Collect(const std::string& path, Folder& folder, std::vector<std::pair<std::string, Folder*>>& all) {
    all.emplace_back(path, &folder);
    for (auto& [name, below] : folder.folders) Collect(Join(path, name), *below, all);
  }
  void Record() {
    for (const auto& [path, folder] : Folders()) {
      shown_at_[path].insert(folder->Listed());
      every_path_.insert(path);
    }
  }

  fs::path root_;
  Folder top_;
  std::map<int, Identity> identities_;
  std::map<std::string, std::set<Listing>> shown_at_;
  std::set<std::string> every_path_;
  int next_id_ = 0;
  long long times_given_ = 0;
};

template <typename T>
T& Pick(FuzzedDataProvider& input, std::vector<T>& from) {
  return from[input.ConsumeIntegralInRange<std::size_t>(0, from.size() - 1)];
}

std::string PickName(FuzzedDataProvider& input) { return input.PickValueInArray(kNames); }

// The folders a move changed: the one it left and the one it entered.
std::vector<std::pair<std::string, Folder*>> OneOrBoth(const std::string& from_path, Folder* from,
                                                       const std::string& to_path, Folder* to) {
  if (from == to) return {{from_path, from}};
  return {{from_path, from}, {to_path, to}};
}

bool Inside(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

void Query(FuzzedDataProvider& input, Model& model, batch::ListingCache& cache) {
  std::vector<std::string> paths(model.EveryPath().begin(), model.EveryPath().end());
  const std::string path = Pick(input, paths);
  const bool relist = input.ConsumeBool();
  const bool trust = !relist && input.ConsumeBool();
  std::vector<data_conv::ListedEntry> entries;
  const auto on_entry_error = [](const std::string&, const std::string&) {
    fuzz::Require(false, "no entry of the tree fails");
  };
  const std::string folder = common::SystemPathText(model.Real(path));
  const std::string problem =
      relist ? cache.Relist(folder, entries, on_entry_error)
             : cache.List(folder, entries, on_entry_error,
                          trust ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min());
  Listing listing;
  for (const data_conv::ListedEntry& entry : entries) listing.insert({entry.name, entry.folder});
  fuzz::Require(listing.size() == entries.size(), "a listing names each entry once");
  const Folder* const there = model.Find(path);
  if (there == nullptr) {
    fuzz::Require(!problem.empty() || (trust && model.ShownAt(path).count(listing) != 0),
                  "a path that holds no folder gives no listing, unless trusted one it had");
    return;
  }
  fuzz::Require(problem.empty(), "a folder that is there is listed");
  if (relist) {
    fuzz::Require(listing == there->Listed(), "a new reading is the listing as it is");
  } else if (trust) {
    fuzz::Require(model.ShownAt(path).count(listing) != 0, "a trusted listing is one the path had");
  } else {
    const std::vector<Listing>& since = model.IdentityOf(*there).since_time;
    bool found = false;
    for (const Listing& had : since) found = found || had == listing;
    fuzz::Require(found, "a listing is one the folder had since its time took its value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const fs::path root = fuzz::ScratchFolder() / "tree";
  Model model(root);
  batch::ListingCache cache(common::SystemPathText(model.Real("")));
  for (int step = 0; step < 300 && input.remaining_bytes() > 0; ++step) {
    auto folders = model.Folders();
    auto& [path, folder] = Pick(input, folders);
    switch (input.ConsumeIntegralInRange(0, 9)) {
      case 0: {  // a file made
        const std::string name = PickName(input);
        if (folder->Holds(name)) break;
        fuzz::WriteFile(model.Real(Model::Join(path, name)), "");
        folder->files.insert(name);
        model.Changed({{path, folder}}, input);
        break;
      }
      case 1: {  // a file removed
        if (folder->files.empty()) break;
        std::vector<std::string> files(folder->files.begin(), folder->files.end());
        const std::string name = Pick(input, files);
        fs::remove(model.Real(Model::Join(path, name)));
        folder->files.erase(name);
        model.Changed({{path, folder}}, input);
        break;
      }
      case 2: {  // a folder made
        const std::string name = PickName(input);
        if (folder->Holds(name)) break;
        fs::create_directory(model.Real(Model::Join(path, name)));
        auto made = std::make_unique<Folder>();
        made->id = model.NewIdentity(*made);
        model.SetTime(*made, Model::Join(path, name));
        folder->folders[name] = std::move(made);
        model.Changed({{path, folder}}, input);
        break;
      }
      case 3: {  // a folder removed with all it holds
        if (folder->folders.empty()) break;
        auto it = std::next(folder->folders.begin(), input.ConsumeIntegralInRange<std::ptrdiff_t>(
                                                         0, static_cast<std::ptrdiff_t>(folder->folders.size()) - 1));
        fs::remove_all(model.Real(Model::Join(path, it->first)));
        model.Forget(*it->second);
        folder->folders.erase(it);
        model.Changed({{path, folder}}, input);
        break;
      }
      case 4: {  // a file moved, maybe over another
        if (folder->files.empty()) break;
        std::vector<std::string> files(folder->files.begin(), folder->files.end());
        const std::string name = Pick(input, files);
        auto& [to_path, to] = Pick(input, folders);
        const std::string new_name = PickName(input);
        if (to->folders.count(new_name) != 0 || (to == folder && new_name == name)) break;
        fs::rename(model.Real(Model::Join(path, name)), model.Real(Model::Join(to_path, new_name)));
        folder->files.erase(name);
        to->files.insert(new_name);
        model.Changed(OneOrBoth(path, folder, to_path, to), input);
        break;
      }
      case 5: {  // a folder moved with all it holds
        if (folder->folders.empty()) break;
        auto it = std::next(folder->folders.begin(), input.ConsumeIntegralInRange<std::ptrdiff_t>(
                                                         0, static_cast<std::ptrdiff_t>(folder->folders.size()) - 1));
        const std::string from = Model::Join(path, it->first);
        auto& [to_path, to] = Pick(input, folders);
        const std::string new_name = PickName(input);
        if (Inside(to_path, from) || to->Holds(new_name)) break;
        const std::string moved_to = Model::Join(to_path, new_name);
        fs::rename(model.Real(from), model.Real(moved_to));
        std::unique_ptr<Folder> moved = std::move(it->second);
        folder->folders.erase(it);
        Folder& kept = *moved;
        to->folders[new_name] = std::move(moved);
        // What it holds is the same: its time is as it was.
        model.SetTime(kept, moved_to);
        model.Changed(OneOrBoth(path, folder, to_path, to), input);
        break;
      }
      case 6:  // only the time moves
        model.Touched(path, *folder, input.ConsumeBool());
        break;
      case 7:
        cache.Clear();
        break;
      default:
        Query(input, model, cache);
        break;
    }
  }
  return 0;
}
