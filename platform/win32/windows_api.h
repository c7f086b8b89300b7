// <windows.h> for the backend's sources. The platform layer names its box
// flags and answers as Windows does (MB_OK, IDOK, ...), which <windows.h>
// defines as macros, so every platform header comes first: the constants are
// taken over here under names of their own before the macros exist. The
// MessageBox macro is dropped, since the backend interface has a member of
// that name; the backend calls MessageBoxW.
#pragma once

#include "platform/backend/backend.h"

namespace platform::win32 {
inline constexpr int kButtonsMask = platform::MB_BUTTONS;
inline constexpr int kOkCancel = platform::MB_OKCANCEL;
inline constexpr int kIconStop = platform::MB_ICONSTOP;
inline constexpr int kAnswerOk = platform::IDOK;
inline constexpr int kAnswerCancel = platform::IDCANCEL;
inline constexpr int kHourGlass = platform::crHourGlass;
}  // namespace platform::win32

#include <windows.h>
#undef MessageBox

static_assert(platform::win32::kOkCancel == MB_OKCANCEL && platform::win32::kIconStop == MB_ICONSTOP);
static_assert(platform::win32::kAnswerOk == IDOK && platform::win32::kAnswerCancel == IDCANCEL);
