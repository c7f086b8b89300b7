/*
 * Shows a message box and blocks until it is answered, turning the flag bits into an icon and
 * buttons, and the button pressed into IDOK or IDCANCEL.
 */
#include "platform/qt/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/backend/backend.h"
#include "platform/qt/qt_text.h"

namespace platform::qt {

int ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption, int flags) {
  QMessageBox box(parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.setIcon((flags & MB_ICONSTOP) != 0 ? QMessageBox::Critical : QMessageBox::NoIcon);
  box.setWindowTitle(ToQString(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(text));
  const bool with_cancel = (flags & MB_BUTTONS) == MB_OKCANCEL;
  box.setStandardButtons(with_cancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  // Escape on a box with OK alone counts as OK.
  box.setEscapeButton(with_cancel ? QMessageBox::Cancel : QMessageBox::Ok);

  // The box is answered with the normal pointer, also during busy work.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  QApplication::restoreOverrideCursor();
  // Without a Cancel button, button() gives null, which the clicked button never equals, so the
  // result is IDOK.
  return box.clickedButton() == box.button(QMessageBox::Cancel) ? IDCANCEL : IDOK;
}

}  // namespace platform::qt
