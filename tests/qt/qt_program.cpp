/*
 * Builds the program's windows and acts on them as a user would, by sending mouse, drag and close
 * events to the real widgets. The constructor creates the windows and runs the application, so a
 * test can use them straight away. Results are read back from the widgets, not from the forms
 * alone.
 */
#include "tests/qt/qt_program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include "platform/qt/qt_text.h"
#include "shell/program.h"

namespace test_support {

QtProgram::QtProgram() {
  shell::CreateWindows(application);
  application.Run();  // shows the main menu; the tests drive the windows
}

void QtProgram::Click(platform::forms::TButton* button) {
  QWidget* widget = ui.WidgetOf(*button);
  ASSERT_NE(widget, nullptr);
  // A hidden button cannot be clicked by a user, so the test fails here and sends no click.
  ASSERT_TRUE(widget->isVisible()) << button->GetName() << " is not on the screen";
  QTest::mouseClick(widget, Qt::LeftButton);
}

void QtProgram::ClickWithAnswer(platform::forms::TButton* button, std::optional<std::string> answer) {
  // The click runs the button's handler before it returns, so the answer has to be queued first.
  ui.QueueDialogAnswer(std::move(answer));
  Click(button);
}

void QtProgram::Drop(platform::forms::TForm& form, const std::vector<std::string>& files) {
  QList<QUrl> urls;
  for (const std::string& file : files) {
    if (!file.empty()) urls.push_back(QUrl::fromLocalFile(platform::qt::ToQString(file)));
  }
  QMimeData data;
  data.setUrls(urls);
  QWidget* window = ui.WindowOf(form);
  const QPoint at(200, 200);
  // Both events point at the local data, which must live until the drop has been handled.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  if (!enter.isAccepted()) return;  // the drop is refused at the window's edge
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
}

void QtProgram::CloseFromTitleBar(platform::forms::TForm& form) { ui.WindowOf(form)->close(); }

std::vector<std::string> QtProgram::VisibleWindows() const {
  std::vector<std::string> names;
  for (const platform::forms::TForm* form : application.Forms()) {
    const bool shown = ui.WindowOf(*form)->isVisible();
    EXPECT_EQ(shown, form->GetVisible()) << form->GetName();
    if (shown) names.push_back(form->GetName());
  }
  return names;
}

std::string QtProgram::ShownText(const platform::forms::TControl* control) const {
  return qt_test::WidgetText(ui.WidgetOf(*control));
}

}  // namespace test_support
