// The program's start-up: the application object, the three windows and the
// message loop.
#pragma once

#include "platform/forms/application.h"

namespace shell {

// Initialize, then create Form1 (the main menu, so the main window), Form2
// and Form3, in this order.
void CreateWindows(platform::forms::TApplication& Application);

// Creates the windows and runs the message loop until the main menu is
// closed. Returns the exit code: 0, or 1 after a failure, which is shown in
// the application's error box (with an empty message when the failure is no
// platform Exception).
int RunProgram(platform::forms::TApplication& Application);

}  // namespace shell
