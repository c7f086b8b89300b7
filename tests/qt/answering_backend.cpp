/*
 * Wraps the Qt backend's calls with hooks, logs and checks for the window tests. A hook runs
 * before the call it announces, and the widgets are checked only after QtBackend has acted, since
 * that is what changes them. Message boxes go through the real modal loop with a timer as the
 * user, while file dialogs are answered from the queue. A failed check is reported in the test
 * that is running.
 */
#include "tests/qt/answering_backend.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "platform/forms/form.h"
#include "platform/qt/qt_text.h"

namespace qt_test {

using platform::qt::FromQString;

// A null widget fails each cast as well, so it also gives "(no text)".
std::string WidgetText(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return FromQString(label->text());
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return FromQString(line->text());
  if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) return FromQString(edit->toPlainText());
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return FromQString(button->text());
  return "(no text)";
}

int AnsweringBackend::MessageBox(std::string_view text, std::string_view caption, int buttons) {
  const platform::ShownMessage asked{std::string(text), std::string(caption), buttons};
  if (on_message) on_message(asked);
  int press = platform::IDOK;
  if (!box_answers.empty()) {
    press = box_answers.front();
    box_answers.pop_front();
  }
  // These starting values stay if the timer never reads a box, so the log then says so and the
  // pointer check below fails.
  platform::ShownMessage seen{"(no box was seen)", "", 0};
  bool normal_pointer = false;
  // Looks for the box from inside its modal loop until it is up.
  QTimer answer;
  answer.setInterval(1);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Another window may be modal, or the box not yet drawn. Returning leaves the timer running,
    // so it looks again at the next tick.
    if (box == nullptr || !box->isVisible()) return;
    answer.stop();
    seen.caption = FromQString(box->windowTitle());
    seen.text = FromQString(box->text());
    seen.buttons = box->button(QMessageBox::Cancel) != nullptr ? platform::MB_OKCANCEL : platform::MB_OK;
    EXPECT_TRUE(box->icon() == QMessageBox::NoIcon || box->icon() == QMessageBox::Critical);
    if (box->icon() == QMessageBox::Critical) seen.buttons |= platform::MB_ICONSTOP;
    const QCursor* pointer = QApplication::overrideCursor();
    normal_pointer = pointer == nullptr || pointer->shape() == Qt::ArrowCursor;
    // The click ends the modal loop, so everything wanted from the box has to be read before it.
    box->button(press == platform::IDCANCEL ? QMessageBox::Cancel : QMessageBox::Ok)->click();
  });
  answer.start();
  // Blocks until the timer's click closes the box. The callback uses this function's locals by
  // reference, which are alive all that time.
  const int result = QtBackend::MessageBox(text, caption, buttons);
  answer.stop();
  messages.push_back(seen);
  EXPECT_TRUE(normal_pointer) << "the box came with the busy pointer";
  EXPECT_EQ(result, press);
  return result;
}

std::optional<std::string> AnsweringBackend::RunFileDialog(const platform::FileDialogRequest& request) {
  if (on_dialog) on_dialog(request);
  // Logged before the answer is looked at, so a cancelled dialog is on record too.
  dialogs.push_back(request);
  std::optional<std::string> answer = TakeDialogAnswer();
  if (!answer || answer->empty()) return std::nullopt;
  return answer;
}

void AnsweringBackend::SetCursor(int cursor) {
  QtBackend::SetCursor(cursor);
  cursor_history.push_back(cursor);
  const QCursor* shown = QApplication::overrideCursor();
  // The default cursor means no override at all, not an arrow override. Values other than
  // crDefault and crHourGlass are expected to show the arrow.
  if (cursor == platform::crDefault) {
    EXPECT_EQ(shown, nullptr);
  } else {
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->shape(), cursor == platform::crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor) << cursor;
  }
}

void AnsweringBackend::FormCreated(platform::forms::TForm& form) {
  if (on_form_created) on_form_created(form);
  QtBackend::FormCreated(form);
  created_forms.push_back(form.GetName());
}

void AnsweringBackend::FormVisibilityChanged(platform::forms::TForm& form) {
  QtBackend::FormVisibilityChanged(form);
  visibility_log.push_back({form.GetName(), form.GetVisible()});
  EXPECT_EQ(WindowOf(form)->isVisible(), form.GetVisible()) << form.GetName();
}

void AnsweringBackend::RunMessageLoop(platform::forms::TApplication& application) {
  // Returns at once when no message_loop is set, so a test is not held in a loop.
  if (message_loop) message_loop(application);
}

}  // namespace qt_test
