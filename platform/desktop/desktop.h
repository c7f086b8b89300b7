// The desktop program's way into its toolkit. Each windowing backend (Qt,
// Win32) implements these; the program links exactly one of them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/application.h"

namespace platform {

using DesktopProgram = std::function<int(forms::TApplication&)>;

// What the program makes of its command line once the toolkit has taken its
// own options out: `arguments` are those left after the program's name, in
// UTF-8. An exit status ends the program there, before any window shows;
// nothing goes on.
using ArgumentCheck = std::function<std::optional<int>(const std::vector<std::string>& arguments)>;

// Sets up the toolkit and its backend, checks the arguments, makes the
// application object (with `title` as the caption of its error box), hands
// it to `program` and returns what that returns. Without a display to show
// windows on, it says so in one line on standard error and returns 1.
int RunDesktop(int argc, char** argv, const std::string& title, const DesktopProgram& program,
               const ArgumentCheck& check = {});

// The help's lines on the toolkit's own options (empty when it has none).
std::string ToolkitOptionsHelp();

// Shows a text that the command line asked for (the help, the version, a
// usage error) where the user sees it: on standard output, or standard error
// for an error; a program that has neither (a Windows program started from
// Explorer or a shortcut) shows it in a box with `title` as its caption.
// False when it could not be shown.
bool ShowCommandLineText(const std::string& title, const std::string& text, bool error);

// For the documentation: once the message loop runs, shows each form's
// window alone, in creation order, saves it as <folder>/<form name>.png,
// then closes the main form. The forms' own state is left alone.
void ScheduleScreenshotTour(forms::TApplication& application, const std::string& folder);

}  // namespace platform
