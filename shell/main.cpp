// CorvaneConvert: the desktop program on the Qt backend.
#include <QApplication>
#include <cstdlib>

#include "platform/forms/application.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/screenshot_tour.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  QApplication qt_application(argc, argv);
  platform::qt::QtBackend backend;
  platform::forms::TApplication application(backend, "CorvaneConvert");

  // Documentation only: pictures of the three windows, then the end.
  if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR"); folder != nullptr && *folder != '\0') {
    platform::qt::ScheduleScreenshotTour(application, backend, folder);
  }
  return shell::RunProgram(application);
}
