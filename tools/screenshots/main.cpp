// corvane-screenshots FOLDER: the desktop program's three windows saved as
// FOLDER/Form1.png, Form2.png and Form3.png, for the documentation; then it
// ends. Not installed.
#include <cstdio>
#include <string>

#include "platform/desktop/desktop.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane-screenshots FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  return platform::RunDesktop(argc, argv, "CorvaneConvert", [&folder](platform::forms::TApplication& application) {
    platform::ScheduleScreenshotTour(application, folder);
    return shell::RunProgram(application);
  });
}
