// The desktop program on Qt 6 Widgets.
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/desktop.h"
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

bool NoDisplayNamed() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  return false;
#endif
}

}  // namespace

int RunDesktop(int argc, char** argv, const std::string& title, const DesktopProgram& program) {
  if (!DisplayNotNeeded() && NoDisplayNamed()) {
    std::fprintf(stderr, "CorvaneConvert: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    return 1;
  }
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  QApplication qt_application(argc, argv);
  qInstallMessageHandler(previous);
  for (const QString& message : std::exchange(g_startup_messages, {})) qWarning("%s", qPrintable(message));

  qt::QtBackend backend;
  forms::TApplication application(backend, title);
  return program(application);
}

}  // namespace platform
