#include "watch/watch_loop.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/exit_status.h"
#include "data_conv/report_name.h"
#include "pipeline/conversion_log.h"
#include "pipeline/conversion_pipeline.h"
#include "pipeline/destination.h"
#include "pipeline/progress.h"
#include "platform/console/printed_text.h"
#include "watch/notice_source.h"
#include "watch/report_watcher.h"
#include "watch/status_line.h"
#include "watch/watch_clock.h"

namespace batch {

namespace {

std::string ClockTime(std::time_t when) {
  char text[16] = "??:??:??";
  // Only this thread asks for the local time.
  if (const std::tm* local = std::localtime(&when)) std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

std::time_t WallNow() { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); }

constexpr std::chrono::milliseconds kDestinationCheck{2000};
constexpr std::chrono::milliseconds kNoCheck = std::chrono::milliseconds::max();

// "by notice", "polled", "2 by notice, 1 polled".
std::string WatchedBy(const std::vector<RootState>& roots) {
  const auto by_notice = static_cast<std::size_t>(
      std::count_if(roots.begin(), roots.end(), [](const RootState& root) { return root.by_notice; }));
  const std::size_t polled = roots.size() - by_notice;
  if (polled == 0) return "by notice";
  if (by_notice == 0) return "polled";
  return std::to_string(by_notice) + " by notice, " + std::to_string(polled) + " polled";
}

// "looked 13:40:02, last converted seq/A.D/epatemp.txt (by notice, 1 folder
// unreadable)", the path shown as the message lines show it (control
// characters escaped) and cut from the left to fit.
std::string StatusText(std::time_t looked, std::size_t unreadable, const std::vector<RootState>& roots,
                       const std::string& path, std::size_t width) {
  const std::string head = (looked == 0 ? std::string("first look") : "looked " + ClockTime(looked)) +
                           (path.empty() ? ", nothing converted yet" : ", last converted ");
  std::string tail = " (" + WatchedBy(roots);
  if (unreadable > 0)
    tail += ", " + std::to_string(unreadable) + (unreadable == 1 ? " folder" : " folders") + " unreadable";
  tail += ")";
  const std::size_t used = head.size() + tail.size();
  return head + EndThatFits(platform::PrintedText(path), width > used + 3 ? width - used : 3) + tail;
}

// One run of the loop: the pipeline, the log, the watcher and, on a
// terminal, the status line, wired together.
class WatchLoop {
 public:
  WatchLoop(const WatchOptions& options, std::ostream& err, std::size_t terminal_columns,
            const std::function<bool()>& stop_requested, const std::function<void()>& before_look)
      : options_(options),
        stop_requested_(stop_requested),
        before_look_(before_look),
        status_(terminal_columns != 0 ? std::make_unique<StatusLine>(err, terminal_columns) : nullptr),
        lines_(status_ ? status_->Lines() : err),
        no_progress_lines_(err, false),
        pipeline_(DestinationPrefix(options.conversion.destination), options.conversion.jobs, lines_,
                  no_progress_lines_, ReportWatcher::kPipelineOptions, stop_requested),
        // One pass needs no notices, and each of its looks is a full one
        // that reads every folder, in path order.
        notices_(options.watch.once || options.watch.notices == NoticeUse::kNowhere ? nullptr
                                                                                    : MakeSystemNoticeSource()),
        watcher_(options.watch, pipeline_, clock_, stop_requested, notices_.get()) {
    if (!options.conversion.log.empty()) OpenLog(log_, options.conversion.log, pipeline_);
    watcher_.OnNote([this](const std::string& line) { lines_ << line << std::flush; });
    if (status_) {
      watcher_.OnDataFileWritten([this](const std::string& path) {
        last_converted_ = path;
        if (WallNow() != drawn_) Draw();
      });
    }
  }

  int Run() {
    LookCounts counts = Look();
    if (options_.watch.once) {
      // What is new or changed must stay so for the settle time.
      if (!counts.stopped && counts.waiting > 0) {
        clock_.Wait(options_.watch.settle, stop_requested_);
        if (!stop_requested_()) Look();
      }
      // As data says of a folder without a report: most likely not the one meant.
      if (!stop_requested_()) {
        for (const std::string& folder : watcher_.FoldersWithoutReports()) {
          pipeline_.AddMessage("no report (" + std::string(data_conv::kReportFileName) + ") found under " + folder);
        }
      }
    } else {
      // Until the next look is due, or a notice comes.
      const auto wake = [this] { return stop_requested_() || watcher_.NoticesPending(); };
      while (!counts.stopped && !stop_requested_()) {
        const std::chrono::milliseconds due =
            std::min({watcher_.NextLook(), next_destination_check_, before_look_ ? next_check_ : kNoCheck});
        if (const std::chrono::milliseconds wait = due - clock_.Now(); wait.count() > 0) clock_.Wait(wait, wake);
        if (stop_requested_()) break;
        if (clock_.Now() < watcher_.NextLook() && !watcher_.NoticesPending()) {
          Check();
          continue;
        }
        counts = Look();
      }
    }
    const ConversionTotals totals = pipeline_.Finish();
    if (status_) status_->End();
    if (!options_.watch.once || stop_requested_()) return common::kExitOk;
    return totals.messages == 0 ? common::kExitOk : common::kExitNotices;
  }

 private:
  // Calls before_look at the latest every interval, and has the watcher
  // look at its destination at the latest every interval or two seconds,
  // looks or not: nothing else tells that the destination went.
  void Check() {
    if (before_look_ && clock_.Now() >= next_check_) {
      before_look_();
      next_check_ = clock_.Now() + options_.watch.interval;
    }
    if (clock_.Now() >= next_destination_check_) {
      watcher_.CheckDestination();
      next_destination_check_ = clock_.Now() + std::min(options_.watch.interval, kDestinationCheck);
    }
  }

  LookCounts Look() {
    Check();
    const LookCounts counts = watcher_.Look();
    if (status_) {
      looked_ = WallNow();
      Draw();
    }
    return counts;
  }

  // The status line is redrawn after each look and, during a long one, at
  // most once a second as reports are converted.
  void Draw() {
    drawn_ = WallNow();
    status_->Show(
        StatusText(looked_, watcher_.UnreadableFolders(), watcher_.Roots(), last_converted_, status_->Width()));
  }

  const WatchOptions& options_;
  const std::function<bool()>& stop_requested_;
  const std::function<void()>& before_look_;
  std::unique_ptr<StatusLine> status_;
  std::ostream& lines_;
  Progress no_progress_lines_;
  ConversionPipeline pipeline_;
  std::optional<ConversionLog> log_;
  SteadyWatchClock clock_;
  const std::unique_ptr<NoticeSource> notices_;
  ReportWatcher watcher_;
  std::chrono::milliseconds next_check_ = clock_.Now();
  std::chrono::milliseconds next_destination_check_ = clock_.Now();
  std::time_t looked_ = 0;
  std::string last_converted_;
  std::time_t drawn_ = 0;
};

}  // namespace

int RunWatchLoop(const WatchOptions& options, std::ostream& err, std::size_t terminal_columns,
                 const std::function<bool()>& stop_requested, const std::function<void()>& before_look) {
  WatchLoop loop(options, err, terminal_columns, stop_requested, before_look);
  return loop.Run();
}

}  // namespace batch
