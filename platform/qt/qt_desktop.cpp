// The desktop program on Qt 6 Widgets.
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/qt/qt_backend.h"

namespace platform {

namespace {

QStringList g_startup_messages;

// While the toolkit starts: a failure to reach the display ends the program
// with one line, the first thing Qt said, instead of Qt's abort. What it
// says meanwhile is held back for that line.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  if (type != QtFatalMsg) {
    g_startup_messages << message;
    return;
  }
  const QString reason = g_startup_messages.isEmpty() ? message : g_startup_messages.front();
  std::fprintf(stderr, "CorvaneConvert: cannot open a display: %s\n", qPrintable(reason.section(QLatin1Char('\n'), 0, 0)));
  std::fflush(stderr);
  std::_Exit(1);
}

// The platforms that need no display server.
bool DisplayNotNeeded() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  return platform.startsWith("offscreen") || platform.startsWith("minimal") || platform.startsWith("vnc");
}

// -platform or -display (Qt takes either with one dash or two) leaves the
// choice of display to Qt.
bool DisplayGivenOnCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
    if (std::strcmp(option, "-platform") == 0 || std::strcmp(option, "-display") == 0) return true;
  }
  return false;
}

bool NoDisplayNamed() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  return false;
#endif
}

}  // namespace

int RunDesktop(int argc, char** argv, const std::string& title, const DesktopProgram& program,
               const ArgumentCheck& check) {
  if (!DisplayNotNeeded() && !DisplayGivenOnCommandLine(argc, argv) && NoDisplayNamed()) {
    std::fprintf(stderr, "CorvaneConvert: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    return 1;
  }
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  QApplication qt_application(argc, argv);
  qInstallMessageHandler(previous);
  for (const QString& message : std::exchange(g_startup_messages, {})) qWarning("%s", qPrintable(message));
  // QApplication has taken its own options out of argc and argv.
  if (check) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto status = check(arguments)) return *status;
  }

  qt::QtBackend backend;
  forms::TApplication application(backend, title);
  return program(application);
}

std::string ToolkitOptionsHelp() {
  return "\nQt's own options, such as -platform NAME and -display DISPLAY, go to Qt.\n";
}

bool ShowCommandLineText(const std::string& title, const std::string& text, bool error) {
  std::FILE* stream = error ? stderr : stdout;
  if (std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0) return true;
  const std::string reason = std::generic_category().message(errno);
  std::fprintf(stderr, "%s: cannot write to standard %s: %s\n", title.c_str(), error ? "error" : "output",
               reason.c_str());
  return false;
}

}  // namespace platform
