/*
 * Moves window rectangles so that they stay on the screen: OnWorkArea finds the monitor, MovedInto
 * does the arithmetic.
 */
#include "platform/win32/window_placement.h"

#include <algorithm>

namespace platform::win32 {

RECT MovedInto(const RECT& bounds, const RECT& area) {
  const LONG width = bounds.right - bounds.left;
  const LONG height = bounds.bottom - bounds.top;
  // The area's left edge is applied last and so wins. Bounds 900 to 1377 in an area 0 to 1280 get
  // left 803.
  const LONG left = std::max(std::min(bounds.left, area.right - width), area.left);
  const LONG top = std::max(std::min(bounds.top, area.bottom - height), area.top);
  return RECT{left, top, left + width, top + height};
}

RECT OnWorkArea(const RECT& bounds) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST), &monitor)) return bounds;
  return MovedInto(bounds, monitor.rcWork);
}

}  // namespace platform::win32
