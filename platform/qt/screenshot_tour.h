// Pictures of the program's windows for its documentation.
#pragma once

#include <string>

#include "platform/forms/application.h"
#include "platform/qt/qt_backend.h"

namespace platform::qt {

// Once the message loop runs: shows each form's window alone, in creation
// order, saves it as <folder>/<form name>.png, then closes the main form.
// The forms' own state is left alone.
void ScheduleScreenshotTour(forms::TApplication& application, QtBackend& backend, const std::string& folder);

}  // namespace platform::qt
