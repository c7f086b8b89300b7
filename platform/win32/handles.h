// The Windows handle types, for headers that must not pull in <windows.h>
// (see windows_api.h); the same types as <windows.h> declares.
#pragma once

struct HWND__;
struct HFONT__;
using HWND = HWND__*;
using HFONT = HFONT__*;
