// The loop of watch, and of the service: looks, converts and waits for the
// next look or a notice, until a stop request; or one pass.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>

#include "pipeline/conversion_options.h"
#include "watch/watch_settings.h"

namespace batch {

struct WatchOptions {
  ConversionOptions conversion;  // the destination as given, the threads, the log
  WatchSettings watch;
};

// Runs over a destination that PrepareDestination accepted until
// `stop_requested` (exit status 0), or makes one pass with `once` (0 without
// notices, 1 with). Message lines go to `err`; when `terminal_columns` is
// not 0, `err` is a terminal that wide and a status line follows them.
// `before_look`, if given, is called before the first look and then once
// every interval, before a look or while waiting for one.
int RunWatchLoop(const WatchOptions& options, std::ostream& err, std::size_t terminal_columns,
                 const std::function<bool()>& stop_requested, const std::function<void()>& before_look = {});

}  // namespace batch
