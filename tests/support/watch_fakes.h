// A clock and a change notice source that tests drive by hand, for the
// watcher and whatever runs it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "watch/notice_source.h"
#include "watch/watch_clock.h"

namespace test_support {

// Time moves only when a test moves it, or waits.
class TestClock : public batch::WatchClock {
 public:
  std::chrono::milliseconds Now() override { return now; }
  void Wait(std::chrono::milliseconds duration, const std::function<bool()>&) override { now += duration; }
  std::chrono::milliseconds now{0};
};

// Notices the tests give by hand, for a root on a local disk unless told
// otherwise; watches run out after `watch_limit` folders.
class TestNotices : public batch::NoticeSource {
 public:
  bool OnLocalDisk(const std::string&) override { return local; }
  std::string WatchRoot(std::size_t, const std::string&) override {
    ++roots_watched;
    folders_watched = 0;
    return {};
  }
  std::string WatchFolder(std::size_t, const std::string&) override {
    if (watch_limit >= 0 && folders_watched >= watch_limit) return "no watch left";
    ++folders_watched;
    if (clock != nullptr) clock->now += time_per_folder;
    return {};
  }
  void EndRoot(std::size_t) override {}
  bool Pending() override { return !queue.empty(); }
  void Take(std::vector<batch::Notice>& notices) override {
    for (batch::Notice& notice : queue) notices.push_back(std::move(notice));
    queue.clear();
  }
  void Tell(const std::string& path) { queue.push_back({0, path, batch::Notice::Kind::kUnknown, false, {}}); }
  void Lose(const std::string& reason) { queue.push_back({0, {}, batch::Notice::Kind::kUnknown, true, reason}); }

  bool local = true;
  int watch_limit = -1;
  // A slow file system: each folder watched takes this long on `clock`.
  TestClock* clock = nullptr;
  std::chrono::milliseconds time_per_folder{0};
  int folders_watched = 0;
  int roots_watched = 0;
  std::vector<batch::Notice> queue;
};

}  // namespace test_support
