/*
 * Steady time for measuring waits, whose zero point means nothing, and wall time for comparing
 * with file times.
 */
#include "watch/watch_clock.h"

#include <algorithm>
#include <thread>

namespace batch {

namespace {
constexpr std::chrono::milliseconds kStep{100};
}  // namespace

std::chrono::milliseconds SteadyWatchClock::Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyWatchClock::Wait(std::chrono::milliseconds duration, const std::function<bool()>& stop) {
  const std::chrono::milliseconds end = Now() + duration;
  for (std::chrono::milliseconds now = Now(); now < end && !stop(); now = Now()) {
    // The last sleep is shortened to end on time: 250 ms is slept as 100, 100 and 50, with `stop`
    // asked before each.
    std::this_thread::sleep_for(std::min(kStep, end - now));
  }
}

long long WallNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace batch
