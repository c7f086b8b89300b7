// The window tests' program: the three windows on the headless backend, or,
// in the builds of the same tests for a windowing backend, with real
// windows. Such a build names its own program's header in
// CORVANE_WINDOW_PROGRAM (tests/qt/, tests/win32_backend/); each program's
// header gives test_support::WindowProgram, WindowBackend, SamplePath and
// SampleFolder.
#pragma once

#if defined(CORVANE_WINDOW_PROGRAM)
#include CORVANE_WINDOW_PROGRAM
#else
#include "tests/support/headless_program.h"
#endif
