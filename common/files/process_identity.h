// Which process this is, and whether another one still runs: what the names
// of temporary files tell and the sweep of stale ones asks.
#pragma once

namespace common {

unsigned long ThisProcess();
// True only when no process of that number runs; false when one does or
// when the system cannot tell.
bool ProcessIsGone(unsigned long process);

}  // namespace common
