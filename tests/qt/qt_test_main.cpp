// The Qt window tests' program: one QApplication for all of them, on the
// offscreen platform unless QT_QPA_PLATFORM names another.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // The QApplication has set the C library's locale from the environment;
  // under a comma-decimal one (the run under LC_ALL=de_DE.UTF-8) the bytes
  // written must not show it, which proves nothing unless it took effect.
  const char* wanted = std::getenv("LC_ALL");
  if (wanted != nullptr && std::string(wanted).rfind("de_DE", 0) == 0 &&
      std::string(std::localeconv()->decimal_point) != ",") {
    std::fprintf(stderr, "qt_window_tests: the locale %s did not take effect\n", wanted);
    return 1;
  }
  return RUN_ALL_TESTS();
}
