#include "platform/qt/qt_backend.h"

#include <QApplication>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/qt/form_window.h"
#include "platform/qt/message_box.h"

namespace platform::qt {

namespace {

QWidget* DialogParent() { return QApplication::activeWindow(); }

}  // namespace

QtBackend::QtBackend() {
  // Hiding the main menu to show a job window must not end the program; the
  // application ends the loop itself when the main menu is closed.
  QApplication::setQuitOnLastWindowClosed(false);
}

QtBackend::~QtBackend() {
  if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
}

int QtBackend::MessageBox(std::string_view text, std::string_view caption, int buttons) {
  return ShowMessageBox(DialogParent(), text, caption, buttons);
}

std::optional<std::string> QtBackend::RunFileDialog(const FileDialogRequest& request) {
  return dialogs_.Run(DialogParent(), request);
}

void QtBackend::SetCursor(int cursor) {
  if (cursor == cursor_) return;
  if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
  if (cursor != crDefault) {
    QApplication::setOverrideCursor(cursor == crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor);
  }
  // No event processing here: a close request or a click delivered in the
  // middle of a batch would run another handler inside this one.
  cursor_ = cursor;
}

void QtBackend::FormCreated(forms::TForm& form) { windows_[&form] = std::make_unique<FormWindow>(form); }

void QtBackend::FormDestroyed(forms::TForm& form) { windows_.erase(&form); }

void QtBackend::FormChanged(forms::TForm& form) {
  if (FormWindow* window = Find(form)) window->SyncForm();
}

void QtBackend::FormVisibilityChanged(forms::TForm& form) {
  if (FormWindow* window = Find(form)) window->SyncVisibility();
}

void QtBackend::ControlChanged(forms::TControl& control) {
  if (FormWindow* window = Find(control.Owner())) window->SyncControl(control);
}

void QtBackend::RunMessageLoop(forms::TApplication& /*application*/) { QApplication::exec(); }

void QtBackend::QuitMessageLoop() { QApplication::quit(); }

QWidget* QtBackend::WindowOf(const forms::TForm& form) const { return Find(form); }

QWidget* QtBackend::WidgetOf(const forms::TControl& control) const {
  FormWindow* window = Find(control.Owner());
  return window == nullptr ? nullptr : window->WidgetOf(control);
}

FormWindow* QtBackend::Find(const forms::TForm& form) const {
  const auto found = windows_.find(&form);
  return found == windows_.end() ? nullptr : found->second.get();
}

}  // namespace platform::qt
