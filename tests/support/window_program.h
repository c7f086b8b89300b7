// The window tests' program: the three windows on the headless backend, or,
// in the builds of the same tests for a windowing backend, with real windows
// on the Win32 backend (CORVANE_WINDOW_TESTS_ON_WIN32) or on the Qt backend
// (CORVANE_WINDOW_TESTS_ON_QT).
#pragma once

#include <string>

#if defined(CORVANE_WINDOW_TESTS_ON_WIN32)
#include "tests/win32_backend/win32_program.h"
namespace test_support {
using WindowProgram = Win32Program;
using WindowBackend = win32_test::AnsweringBackend;
}  // namespace test_support
#elif defined(CORVANE_WINDOW_TESTS_ON_QT)
#include "tests/qt/qt_program.h"
namespace test_support {
using WindowProgram = QtProgram;
using WindowBackend = qt_test::AnsweringBackend;
}  // namespace test_support
#else
#include "tests/support/headless_program.h"
namespace test_support {
using WindowProgram = HeadlessProgram;
using WindowBackend = platform::HeadlessBackend;

// The tests' sample paths ("/out", "/runs/A.D/epatemp.txt"). Headless they
// are taken as written. On the Win32 backend they are Windows paths under a
// scratch folder ("/" the drive's root), since the real dialogs take no
// other; SampleFolder also creates the folder, as the folder picker takes
// only an existing one.
inline std::string SamplePath(const std::string& name) { return name; }
inline std::string SampleFolder(const std::string& name) { return name; }
}  // namespace test_support
#endif
