#include "platform/qt/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <deque>
#include <utility>

#include "platform/backend.h"
#include "platform/qt/qt_text.h"

namespace platform::qt {

namespace {

std::deque<int>& Answers() {
  static std::deque<int> answers;
  return answers;
}

std::vector<AnsweredMessage>& Answered() {
  static std::vector<AnsweredMessage> answered;
  return answered;
}

}  // namespace

void SetNextAnswer(int answer) { Answers().push_back(answer); }

std::vector<AnsweredMessage> TakeAnsweredMessages() { return std::exchange(Answered(), {}); }

void ResetMessageBoxSeam() {
  Answers().clear();
  Answered().clear();
}

int ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption, int flags) {
  if (!Answers().empty()) {
    const int answer = Answers().front();
    Answers().pop_front();
    const QCursor* pointer = QApplication::overrideCursor();
    Answered().push_back(
        {std::string(text), std::string(caption), flags, pointer != nullptr && pointer->shape() == Qt::WaitCursor});
    return answer;
  }

  QMessageBox box(parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.setIcon((flags & MB_ICONSTOP) != 0 ? QMessageBox::Critical : QMessageBox::NoIcon);
  box.setWindowTitle(ToQString(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(text));
  const bool with_cancel = (flags & MB_BUTTONS) == MB_OKCANCEL;
  box.setStandardButtons(with_cancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(with_cancel ? QMessageBox::Cancel : QMessageBox::Ok);

  // The box is answered with the normal pointer, also during busy work.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  QApplication::restoreOverrideCursor();
  return box.clickedButton() == box.button(QMessageBox::Cancel) ? IDCANCEL : IDOK;
}

}  // namespace platform::qt
