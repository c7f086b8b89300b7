/*
 * Walks through the application's forms once the event loop runs, showing one window at a time and
 * saving a picture of it as a PNG named after the form. The forms' windows come from the Qt
 * backend and are shown and hidden directly, without going through the forms.
 */
#include "platform/desktop/desktop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_text.h"

namespace platform {

namespace {

constexpr int kSettleMilliseconds = 300;

// Lets the window be mapped and painted.
void Settle() {
  QDeadlineTimer deadline(kSettleMilliseconds);
  while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The window with its frame as the window manager draws it, where there is
// one; else its contents alone.
QPixmap Picture(QWidget& window) {
  const QRect frame = window.frameGeometry();
  QScreen* screen = window.screen();
  // Equal rectangles mean there is no frame to include. With a frame the pixels come from the
  // screen, so a window lying on top would be in the picture.
  if (screen != nullptr && frame != window.geometry()) {
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  }
  return window.grab();
}

}  // namespace

void ScheduleScreenshotTour(forms::TApplication& application, const std::string& folder) {
  // The folder is copied for the later call, but the application is held by reference and must
  // still exist then.
  QTimer::singleShot(0, [&application, folder] {
    auto& backend = dynamic_cast<qt::QtBackend&>(application.GetBackend());
    const QDir target(qt::ToQString(folder));
    for (forms::TForm* form : application.Forms()) {
      for (forms::TForm* other : application.Forms()) {
        if (QWidget* window = backend.WindowOf(*other)) window->hide();
      }
      QWidget* window = backend.WindowOf(*form);
      if (window == nullptr) continue;
      window->show();
      Settle();
      const QString path = target.filePath(qt::ToQString(form->GetName()) + QStringLiteral(".png"));
      if (!Picture(*window).save(path, "PNG")) std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
      window->hide();
    }
    if (application.MainForm() != nullptr) application.MainForm()->Close();
  });
}

}  // namespace platform
