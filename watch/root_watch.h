// How one root of a watch is watched, by notice or polled, and the one place
// where that changes. A root's notices are a hint that a full look checks:
// a root whose notices fail is polled, with its notices started again, and
// it is watched by notice again once a whole rescan period passes in which
// every change a full look found was told.
#pragma once

#include <cstdint>
#include <string>

namespace batch {

class RootWatch {
 public:
  enum class Mode : std::uint8_t {
    // Polled, without notices: not wanted for it (a share), or they could
    // not be had. They are asked for again at each rescan.
    kPolled,
    // Polled: its notices ended (a full queue, the root gone). They are
    // started again at its next full look.
    kLost,
    // Notices started at its first look: by notice. What that look finds is
    // not held against them.
    kStarting,
    // Notices started again after they failed: polled. Neither is what this
    // look finds held against them.
    kRestarted,
    kByNotice,
    // Polled while its notices run, on trial: by notice again at the end of
    // a rescan period in which every change a full look found was told.
    kOnTrial,
    // On trial, but a change that no notice told was found in this period.
    kTrialSpoiled,
  };

  Mode GetMode() const { return mode_; }
  bool ByNotice() const { return mode_ == Mode::kStarting || mode_ == Mode::kByNotice; }
  // The notice source watches it.
  bool Watching() const { return mode_ != Mode::kPolled && mode_ != Mode::kLost; }
  // Notices ran through a whole full look: a change a look finds that no
  // notice told counts against them.
  bool Counting() const {
    return mode_ == Mode::kByNotice || mode_ == Mode::kOnTrial || mode_ == Mode::kTrialSpoiled;
  }
  // Whether a full look (a rescan, or not) is to start its notices first.
  bool StartDue(bool rescan) const { return mode_ == Mode::kLost || (mode_ == Mode::kPolled && rescan); }
  // Why it is polled where notices were wanted; empty when they were not
  // (a share) or it is watched by notice.
  const std::string& PolledBecause() const { return polled_because_; }

  // Its notices started, at its first look or after they failed.
  void Started(bool first_look);
  // They were not started: `reason` why, or empty where they are not wanted.
  void NotStarted(const std::string& reason);
  // Its notices ended for `reason`, to be started again at the next full
  // look (`restart_at_next_look`) or at the next rescan. True when it was
  // watched by notice: a line is due.
  bool Failed(const std::string& reason, bool restart_at_next_look);
  // A full look ended while its notices ran.
  void LookEnded();
  // A full look found a change that no notice told. True when it was
  // watched by notice: it is polled on trial now, and a line is due.
  bool UntoldChange(const std::string& reason);
  // A rescan ended without such a change; `counted` tells whether it was
  // held against the notices throughout. True when it is by notice again: a
  // line is due.
  bool RescanEnded(bool counted);

 private:
  Mode mode_ = Mode::kPolled;
  std::string polled_because_;
};

}  // namespace batch
