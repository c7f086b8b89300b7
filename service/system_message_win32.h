// The system's own text for a Win32 error code.
#pragma once

#include <windows.h>

#include <string>

namespace batch {

// "Access is denied.", in the system's language; "error N" when it has no
// text for the code.
std::string SystemMessage(DWORD error);

}  // namespace batch
