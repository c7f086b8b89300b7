// The system's message box for the program's boxes.
#pragma once

#include "platform/win32/handles.h"

#include <string_view>

namespace platform::win32 {

// A modal box owned by `owner` (none: modal to the whole thread) with OK, or
// OK and Cancel, and the stop icon only for MB_ICONSTOP; IDOK or IDCANCEL.
int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, int flags);

}  // namespace platform::win32
