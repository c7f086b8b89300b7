/*
 * Moves one root between modes as its notices start, fail or miss changes. After a failure,
 * restarted notices must run through a whole look (LookEnded) and then a counted rescan period
 * without an UntoldChange before ByNotice() holds again. A true result means that ByNotice() has
 * just changed.
 */
#include "watch/root_watch.h"

namespace batch {

void RootWatch::Started(bool first_look) {
  mode_ = first_look ? Mode::kStarting : Mode::kRestarted;
  if (first_look) polled_because_.clear();
}

void RootWatch::NotStarted(const std::string& reason) {
  mode_ = Mode::kPolled;
  polled_because_ = reason;
}

bool RootWatch::Failed(const std::string& reason, bool restart_at_next_look) {
  const bool was_by_notice = ByNotice();
  mode_ = restart_at_next_look ? Mode::kLost : Mode::kPolled;
  polled_because_ = reason;
  return was_by_notice;
}

void RootWatch::LookEnded() {
  if (mode_ == Mode::kStarting) mode_ = Mode::kByNotice;
  if (mode_ == Mode::kRestarted) mode_ = Mode::kOnTrial;
}

bool RootWatch::UntoldChange(const std::string& reason) {
  switch (mode_) {
    case Mode::kByNotice:
      mode_ = Mode::kOnTrial;
      polled_because_ = reason;
      return true;
    case Mode::kOnTrial:
      mode_ = Mode::kTrialSpoiled;
      return false;
    default:
      return false;
  }
}

bool RootWatch::RescanEnded(bool counted) {
  if (mode_ == Mode::kTrialSpoiled) {
    // The spoiled period earns nothing, but the next one starts unspoiled, with polled_because_
    // kept.
    mode_ = Mode::kOnTrial;
    return false;
  }
  if (mode_ != Mode::kOnTrial || !counted) return false;
  mode_ = Mode::kByNotice;
  polled_because_.clear();
  return true;
}

}  // namespace batch
