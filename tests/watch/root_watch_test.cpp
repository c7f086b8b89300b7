// How a root is watched as its notices start, fail, miss a change and prove
// complete again: each story a list of events, with the mode after each and
// whether a line is due.
#include "watch/root_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using batch::RootWatch;
using Mode = RootWatch::Mode;

// Each value stands for one call on RootWatch; where two differ only in their ending, such as
// kFailedRestartNow and kFailed, they differ in the bool that Apply passes.
enum class Event {
  kStartedFirst,
  kStartedAgain,
  kNotStarted,
  kFailedRestartNow,
  kFailed,
  kLookEnded,
  kUntold,
  kRescanCounted,
  kRescanNotCounted
};

// The reason has two uses: Apply hands it to the events that take one, and the test expects it
// back from PolledBecause. A step whose event takes none, such as kStartedAgain, must therefore
// repeat the reason still in force from an earlier step.
struct Step {
  Event event;
  Mode mode;             // after it
  bool line = false;     // a line is due
  std::string reason{};  // given with it, and why it is polled after it
};

struct Story {
  const char* name;
  std::vector<Step> steps;
};

// Makes the one call the event stands for and returns whether a line is due. Calls whose result is
// not a due line count as false, so their steps must leave Step::line false.
bool Apply(RootWatch& watch, const Step& step) {
  switch (step.event) {
    case Event::kStartedFirst:
      watch.Started(true);
      return false;
    case Event::kStartedAgain:
      watch.Started(false);
      return false;
    case Event::kNotStarted:
      watch.NotStarted(step.reason);
      return false;
    case Event::kFailedRestartNow:
      return watch.Failed(step.reason, true);
    case Event::kFailed:
      return watch.Failed(step.reason, false);
    case Event::kLookEnded:
      watch.LookEnded();
      return false;
    case Event::kUntold:
      return watch.UntoldChange(step.reason);
    case Event::kRescanCounted:
      return watch.RescanEnded(true);
    case Event::kRescanNotCounted:
      return watch.RescanEnded(false);
  }
  // Reached only by a value outside the enumerators, as every case returns.
  return false;
}

// Steps build on each other within a story. After a first untold change puts the root on trial
// with a line, a second spoils the trial silently; the next counted rescan then only brings it
// back to kOnTrial, one not counted changes nothing, and another counted one ends the trial with a
// line.
TEST(RootWatch, FollowsEachStoryOfANoticeSource) {
  const std::string untold = "a rescan found a change that no notice told";
  const std::vector<Story> stories = {
      {"by notice from the first look",
       {{Event::kStartedFirst, Mode::kStarting}, {Event::kLookEnded, Mode::kByNotice}}},
      {"a share, polled as wanted", {{Event::kNotStarted, Mode::kPolled}}},
      {"notices that cannot be had", {{Event::kNotStarted, Mode::kPolled, false, "no watch left"}}},
      {"watches run out during the first look",
       {{Event::kStartedFirst, Mode::kStarting}, {Event::kFailed, Mode::kPolled, true, "limit reached"}}},
      {"lost, started again, on trial, complete again",
       {{Event::kStartedFirst, Mode::kStarting},
        {Event::kLookEnded, Mode::kByNotice},
        {Event::kFailedRestartNow, Mode::kLost, true, "notices were lost"},
        {Event::kStartedAgain, Mode::kRestarted, false, "notices were lost"},
        {Event::kLookEnded, Mode::kOnTrial, false, "notices were lost"},
        {Event::kRescanCounted, Mode::kByNotice, true}}},
      {"a change no notice told, then a period with none",
       {{Event::kStartedFirst, Mode::kStarting},
        {Event::kLookEnded, Mode::kByNotice},
        {Event::kUntold, Mode::kOnTrial, true, untold},
        {Event::kUntold, Mode::kTrialSpoiled, false, untold},
        {Event::kRescanCounted, Mode::kOnTrial, false, untold},
        {Event::kRescanNotCounted, Mode::kOnTrial, false, untold},
        {Event::kRescanCounted, Mode::kByNotice, true}}},
      {"a root that fails while on trial says nothing more",
       {{Event::kStartedFirst, Mode::kStarting},
        {Event::kLookEnded, Mode::kByNotice},
        {Event::kUntold, Mode::kOnTrial, true, untold},
        {Event::kFailed, Mode::kPolled, false, "the folder cannot be read"}}},
  };
  for (const Story& story : stories) {
    // A new watch for each story, so that no mode or reason carries over.
    RootWatch watch;
    std::string reason;
    for (std::size_t i = 0; i < story.steps.size(); ++i) {
      const Step& step = story.steps[i];
      const bool line = Apply(watch, step);
      const std::string where = std::string(story.name) + ", step " + std::to_string(i + 1);
      EXPECT_EQ(watch.GetMode(), step.mode) << where;
      EXPECT_EQ(line, step.line) << where;
      // Once the watch goes by notice the reason must be gone, whatever the step holds.
      EXPECT_EQ(watch.PolledBecause(), watch.ByNotice() ? "" : step.reason) << where;
      // Watching is wider than going by notice: on trial a root is watched and still has a reason
      // to be polled.
      EXPECT_EQ(watch.Watching(), step.mode != Mode::kPolled && step.mode != Mode::kLost) << where;
    }
  }
}

TEST(RootWatch, StartsItsNoticesAgainAtTheRightLook) {
  RootWatch watch;
  // Without notices: asked for again at each rescan only.
  EXPECT_TRUE(watch.StartDue(true));
  EXPECT_FALSE(watch.StartDue(false));
  // Lost: at the next full look, rescan or poll.
  watch.Started(true);
  // While notices run, not even a rescan asks for a start.
  EXPECT_FALSE(watch.StartDue(true));
  watch.Failed("notices were lost", true);
  EXPECT_TRUE(watch.StartDue(false));
  // Asking does not use up the due start: the answer stays true until something changes the state.
  EXPECT_TRUE(watch.StartDue(true));
}

}  // namespace
