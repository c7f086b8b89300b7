// batch_floor [--jobs N] DEST TREE: what a batch conversion costs in file
// operations alone, the floor the conversion is measured against. It walks
// TREE (one open, the listing calls and one close per folder, each subfolder
// opened relative to its parent), reads every file named epatemp.txt (any
// case) to its end, and writes the first 4 KiB of each (a data file is
// smaller, 2.6 KB on average) into DEST under the name the conversion gives
// it (the data folder's, without its extension, and ".txt"), as durably as
// the conversion does: into an unnamed file, and for each group of 512 files
// one flush of the file system, then a link to give each its name (a name
// already taken, by a report written earlier in the run, through a temporary
// name and a rename), then one flush of DEST. It parses nothing, sorts
// nothing and prints the number of reports.
//
// With N threads (default 1) the walk runs on the main thread, handing the
// reports to N threads that read and write them, as the conversion does.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/files/raw_file.h"

namespace {

namespace raw_file = common::raw_file;

constexpr std::size_t kWritten = 4096;
constexpr std::size_t kGroupFiles = 512;

class Floor {
 public:
  explicit Floor(std::string destination) : destination_(std::move(destination)) {}
  ~Floor() {
    for (const auto& [fd, name] : group_) ::close(fd);
  }

  // Reads the report and writes its file.
  bool Convert(const std::string& report, std::vector<char>& buffer) {
    const int in = ::open(report.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::size_t size = 0;
    for (long long n; (n = raw_file::Read(in, buffer.data() + size, buffer.size() - size)) != 0;) {
      if (n < 0) return ::close(in), false;
      size += static_cast<std::size_t>(n);
      if (size == buffer.size()) buffer.resize(2 * buffer.size());
    }
    ::close(in);
    // The data folder's name without its extension.
    const std::string folder = report.substr(0, report.find_last_of('/'));
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    name = "/" + name.substr(0, name.find_last_of('.')) + ".txt";
    const int out = raw_file::CreateUnnamed(destination_);
    if (out < 0) return false;
    if (!raw_file::WriteAll(out, buffer.data(), size < kWritten ? size : kWritten)) return ::close(out), false;
    std::vector<std::pair<int, std::string>> full;
    {
      std::lock_guard lock(mutex_);
      group_.emplace_back(out, destination_ + name);
      if (group_.size() == kGroupFiles) full.swap(group_);
    }
    return full.empty() || Name(full);
  }

  // Names what is left.
  bool Finish() {
    std::vector<std::pair<int, std::string>> rest;
    rest.swap(group_);
    return Name(rest);
  }

 private:
  // One flush for the group, then each file's name.
  bool Name(std::vector<std::pair<int, std::string>>& group) const {
    bool supported = false;
    bool named = group.empty() || raw_file::FlushFileSystem(destination_, supported);
    for (const auto& [fd, path] : group) {
      bool exists = false;
      if (!raw_file::LinkUnnamed(fd, path, exists)) {
        const std::string temporary = path + ".tmp";
        named = exists && raw_file::LinkUnnamed(fd, temporary, exists) && raw_file::Rename(temporary, path) && named;
      }
      ::close(fd);
    }
    return raw_file::FlushFolder(destination_) && named;
  }

  std::string destination_;
  std::mutex mutex_;
  std::vector<std::pair<int, std::string>> group_;  // unnamed files and their names; mutex_ held
};

// Calls `on_report` with the path of each report under the folder `name`
// opens relative to `at`.
template <class OnReport>
void Walk(int at, const char* name, const std::string& path, std::vector<char>& listing, OnReport& on_report) {
  const int folder = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  std::vector<std::pair<std::string, bool>> children;  // name, is a folder
  for (long filled; (filled = ::syscall(SYS_getdents64, folder, listing.data(), listing.size())) > 0;) {
    for (long at_byte = 0; at_byte < filled;) {
      dirent64 entry;  // the fixed part; the name is read where it lies
      std::memcpy(&entry, listing.data() + at_byte, offsetof(dirent64, d_name));
      const char* child = listing.data() + at_byte + offsetof(dirent64, d_name);
      at_byte += entry.d_reclen;
      if (std::strcmp(child, ".") == 0 || std::strcmp(child, "..") == 0) continue;
      const bool is_folder = entry.d_type == DT_DIR;
      if (is_folder || ::strcasecmp(child, "epatemp.txt") == 0) children.emplace_back(child, is_folder);
    }
  }
  for (const auto& [child, is_folder] : children) {
    const std::string child_path = path + "/" + child;
    if (is_folder) {
      Walk(folder, child.c_str(), child_path, listing, on_report);
    } else {
      on_report(child_path);
    }
  }
  ::close(folder);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned jobs = 1;
  if (argc > 2 && std::strcmp(argv[1], "--jobs") == 0) {
    jobs = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    argc -= 2;
    argv += 2;
  }
  if (argc != 3 || jobs < 1) {
    std::fprintf(stderr, "usage: batch_floor [--jobs N] DEST TREE\n");
    return 2;
  }
  Floor floor(argv[1]);
  const std::string tree = argv[2];
  std::vector<char> listing(32 * 1024);
  long long reports = 0;
  bool failed = false;

  if (jobs == 1) {
    std::vector<char> buffer(64 * 1024);
    auto convert = [&](const std::string& report) {
      ++reports;
      failed |= !floor.Convert(report, buffer);
    };
    Walk(AT_FDCWD, tree.c_str(), tree, listing, convert);
  } else {
    std::mutex mutex;
    std::condition_variable added;
    std::condition_variable taken;
    std::deque<std::string> queue;
    bool done = false;
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < jobs; ++i) {
      workers.emplace_back([&] {
        std::vector<char> buffer(64 * 1024);
        std::unique_lock lock(mutex);
        for (;;) {
          added.wait(lock, [&] { return !queue.empty() || done; });
          if (queue.empty()) return;
          const std::string report = std::move(queue.front());
          queue.pop_front();
          taken.notify_one();
          lock.unlock();
          const bool converted = floor.Convert(report, buffer);
          lock.lock();
          failed |= !converted;
        }
      });
    }
    auto hand_on = [&](const std::string& report) {
      std::unique_lock lock(mutex);
      taken.wait(lock, [&] { return queue.size() < 16 * jobs; });
      queue.push_back(report);
      ++reports;
      added.notify_one();
    };
    Walk(AT_FDCWD, tree.c_str(), tree, listing, hand_on);
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    added.notify_all();
    for (auto& worker : workers) worker.join();
  }
  failed |= !floor.Finish();
  std::printf("%lld reports\n", reports);
  if (failed) std::fprintf(stderr, "batch_floor: some reports could not be read or written\n");
  return failed ? 1 : 0;
}
