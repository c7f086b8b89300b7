// Where a top-level window goes on the screen.
#pragma once

#include "platform/win32/windows_api.h"

namespace platform::win32 {

// `bounds` moved, its size kept, so that it lies inside `area`: left and up
// by what sticks out past the right and bottom edges, then right and down so
// that its top-left corner (the title bar) is inside when it is larger than
// `area`.
RECT MovedInto(const RECT& bounds, const RECT& area);

// `bounds` moved into the work area (the screen less the taskbar) of the
// monitor it is on, or nearest to.
RECT OnWorkArea(const RECT& bounds);

}  // namespace platform::win32
