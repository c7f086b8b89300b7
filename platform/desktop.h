// The desktop program's way into its toolkit. Each windowing backend (Qt,
// Win32) implements these; the program links exactly one of them.
#pragma once

#include <functional>
#include <string>

#include "platform/forms/application.h"

namespace platform {

using DesktopProgram = std::function<int(forms::TApplication&)>;

// Sets up the toolkit and its backend, makes the application object (with
// `title` as the caption of its error box), hands it to `program` and
// returns what that returns. Without a display to show windows on, it says
// so in one line on standard error and returns 1.
int RunDesktop(int argc, char** argv, const std::string& title, const DesktopProgram& program);

// For the documentation: once the message loop runs, shows each form's
// window alone, in creation order, saves it as <folder>/<form name>.png,
// then closes the main form. The forms' own state is left alone.
void ScheduleScreenshotTour(forms::TApplication& application, const std::string& folder);

}  // namespace platform
