// The watch loop as the service runs it, unattended: the same looks and
// conversions as watch, with entries in the service's log for its start and
// stop, a folder lost or back, and each notice.
#pragma once

#include <functional>
#include <string>

#include "service/service_log.h"
#include "watch/watch_loop.h"

namespace batch {

// Runs until `stop_requested` (exit status 0). A destination that cannot be
// made or used yet (a share not there at boot) is tried again every
// interval; every interval it also checks that it can read each folder and
// write the destination, and says so once when that changes.
int RunServiceLoop(const WatchOptions& options, ServiceLog& log, const std::function<bool()>& stop_requested);

}  // namespace batch
