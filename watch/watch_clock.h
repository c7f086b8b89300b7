// Time as the watch command sees it: a clock that only goes forward, and
// waiting that a stop request cuts short. Tests drive a clock of their own.
#pragma once

#include <chrono>
#include <functional>

namespace batch {

class WatchClock {
 public:
  virtual ~WatchClock() = default;
  virtual std::chrono::milliseconds Now() = 0;
  // Waits for `duration`, or less once `stop` returns true.
  virtual void Wait(std::chrono::milliseconds duration, const std::function<bool()>& stop) = 0;
};

// The system's steady clock; waits in short steps so that a stop is seen
// within a tenth of a second.
class SteadyWatchClock : public WatchClock {
 public:
  std::chrono::milliseconds Now() override;
  void Wait(std::chrono::milliseconds duration, const std::function<bool()>& stop) override;
};

// The wall clock, as file times are kept: nanoseconds since 1970.
long long WallNowNs();

}  // namespace batch
