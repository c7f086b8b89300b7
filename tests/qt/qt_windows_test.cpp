// What only the Qt widgets show: geometry, the font, bold buttons, hints as
// tooltips, the Tab order, hidden controls, where drops are taken, the
// boxes' buttons and icon, the file dialogs, and the real message loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/file_dialog.h"
#include "platform/qt/form_font.h"
#include "platform/qt/message_box.h"
#include "platform/qt/name_filters.h"
#include "platform/qt/qt_backend.h"
#include "shell/program.h"
#include "tests/qt/qt_program.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::QtProgram;

// Drags the data onto the widget and drops it there; false when the drag
// was refused.
bool Drop(QWidget* target, const QMimeData& data) {
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return true;
}

QList<QUrl> LocalUrls(const std::vector<std::string>& paths) {
  QList<QUrl> urls;
  for (const auto& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  return urls;
}

class QtWindows : public ::testing::Test {
 protected:
  QWidget* Widget(const platform::forms::TControl* control) const { return p.ui.WidgetOf(*control); }
  QWidget* Window(const platform::forms::TForm& form) const { return p.ui.WindowOf(form); }
  void StartDataWindow() {
    p.Click(p.Menu().Button1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window(p.DataWindow())));
  }

  QtProgram p;
};

TEST_F(QtWindows, WidgetsFollowTheFormDescription) {
  EXPECT_EQ(Window(p.Menu())->windowTitle(), QStringLiteral("Converting Agilent Corvane to Corvane4"));
  EXPECT_EQ(Window(p.DataWindow())->windowTitle(), QStringLiteral("Convert Agilent Data Files (3/9/06)"));
  EXPECT_EQ(Window(p.LibraryWindow())->windowTitle(), QStringLiteral("Convert Agilent Library Files"));

  const data_conv::TForm2& w = p.DataWindow();
  auto* destination = qobject_cast<QPushButton*>(Widget(w.Button6));
  ASSERT_NE(destination, nullptr);
  EXPECT_EQ(destination->text(), QStringLiteral("Destination folder"));
  EXPECT_EQ(destination->geometry(), QRect(32, 32, 113, 25));
  EXPECT_EQ(destination->toolTip(), QStringLiteral("browse to folder to put processed files"));
  EXPECT_TRUE(destination->font().bold());
  EXPECT_FALSE(Widget(w.Button1)->font().bold());
  EXPECT_EQ(Widget(w.Button1)->toolTip(), QString());
  EXPECT_EQ(Widget(w.RichEdit1)->geometry(), QRect(32, 128, 409, 249));
  EXPECT_EQ(Widget(w.Label4)->pos(), QPoint(32, 64));
  EXPECT_EQ(Widget(p.LibraryWindow().Button4)->toolTip(), QStringLiteral("Return to main menu"));

  // The Tab key goes Process, Add file, RichEdit1, Clear all, Destination
  // folder, RichEdit2, Exit.
  const std::vector<const platform::forms::TControl*> order = {w.Button3, w.Button4,   w.RichEdit1, w.Button5,
                                                               w.Button6, w.RichEdit2, w.Button1};
  StartDataWindow();
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Widget(order[i]); }))
        << order[i]->GetName() << " does not have the focus";
  }
}

TEST_F(QtWindows, HiddenControlsStayHidden) {
  const data_conv::TForm2& w = p.DataWindow();
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(Widget(p.Menu().Button1)->isVisible());
    EXPECT_TRUE(Widget(p.Menu().Label1)->isVisible());
    EXPECT_FALSE(Widget(p.Menu().Button2)->isVisible());
    EXPECT_FALSE(Widget(p.Menu().Label2)->isVisible());
    StartDataWindow();
    for (const auto* scratch : {w.Label1, w.Label3, w.Label6, w.Label7}) {
      EXPECT_FALSE(Widget(scratch)->isVisible()) << scratch->GetName();
    }
    p.Click(w.Button1);
  }
}

TEST_F(QtWindows, TheFontFallsBackToTheDefaultSans) {
  const QFont font = platform::qt::FormFont("MS Sans Serif", -11);
  EXPECT_EQ(font.pixelSize(), 11);
  EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QApplication::font()).family());
  EXPECT_EQ(Window(p.Menu())->font().pixelSize(), 11);
  // Narrowed to the width the captions were laid out for: the main menu's
  // line ends before its Start button.
  EXPECT_LT(Widget(p.Menu().Label1)->geometry().right(), Widget(p.Menu().Button1)->geometry().left());
}

// Only the data window takes drops, and of what is dragged only the local
// files: a drag of links to the web is refused at the window's edge, and a
// folder without reports adds nothing.
TEST_F(QtWindows, OnlyTheDataWindowTakesDropsAndOnlyOfLocalFiles) {
  test_support::TempDir dir;
  const std::string report = dir.File("a.txt");
  test_support::WriteBytes(report, "x");
  EXPECT_FALSE(Window(p.Menu())->acceptDrops());
  EXPECT_FALSE(Window(p.LibraryWindow())->acceptDrops());
  StartDataWindow();
  p.ClickWithAnswer(p.DataWindow().Button6, dir.Path().string());
  QWidget* window = Window(p.DataWindow());
  EXPECT_TRUE(window->acceptDrops());

  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/epatemp.txt"))});
  EXPECT_FALSE(Drop(window, web));
  QMimeData mixed;
  mixed.setUrls({QUrl(QStringLiteral("https://example.org/epatemp.txt")),
                 QUrl::fromLocalFile(QString::fromStdString(report)),
                 QUrl::fromLocalFile(QString::fromStdString(dir.Path().string()))});  // a folder without reports
  EXPECT_TRUE(Drop(window, mixed));
  EXPECT_EQ(p.ShownText(p.DataWindow().RichEdit1), report + "\n");
  EXPECT_TRUE(p.ui.messages.empty());
}

// A text box would insert a dropped file's address as text; the window adds
// the file instead. Each drop goes to the widget that receives it on screen:
// the list box's viewport, the destination box itself.
TEST_F(QtWindows, FilesDroppedOntoATextBoxAreAddedNotTyped) {
  test_support::TempDir dir;
  std::filesystem::create_directories(dir.File("S.D"));
  test_support::WriteBytes(dir.File("S.D/epatemp.txt"), "x");
  QMimeData data;
  data.setUrls(LocalUrls({dir.File("S.D")}));
  StartDataWindow();
  data_conv::TForm2& w = p.DataWindow();
  p.ClickWithAnswer(w.Button6, dir.Path().string());

  auto* list = qobject_cast<QTextEdit*>(Widget(w.RichEdit1));
  auto* destination = qobject_cast<QLineEdit*>(Widget(w.RichEdit2));
  const std::string report = dir.File("S.D") + "/epatemp.txt";
  EXPECT_TRUE(Drop(list->viewport(), data));
  EXPECT_EQ(p.ShownText(w.RichEdit1), report + "\n");
  EXPECT_TRUE(Drop(destination, data));
  EXPECT_EQ(p.ShownText(w.RichEdit1), report + "\n" + report + "\n");
  EXPECT_EQ(destination->text().toStdString(), dir.Path().string() + "/");
  EXPECT_EQ(w.Record.FileCount, 2);
}

// Cancel on a report's FileError box changes nothing: the batch goes on.
TEST_F(QtWindows, ProcessGoesOnWhenAFileErrorBoxIsCancelled) {
  test_support::TempDir out;
  StartDataWindow();
  data_conv::TForm2& w = p.DataWindow();
  p.ClickWithAnswer(w.Button6, out.Path().string());
  p.ClickWithAnswer(w.Button4, out.File("missing.D/epatemp.txt"));
  p.ClickWithAnswer(w.Button4, test_support::Fixture("reports/0309A/A0309001.D/epatemp.txt"));
  p.ui.box_answers.push_back(platform::IDCANCEL);
  p.Click(w.Button3);

  EXPECT_EQ(test_support::ReadBytes(out.File("A0309001.txt")),
            test_support::ReadBytes(test_support::Fixture("reports/expected/A0309001.txt")));
  EXPECT_EQ(p.ShownText(w.Label2), "Processing Complete");
  ASSERT_EQ(p.ui.messages.size(), 1U);
  EXPECT_EQ(p.ui.messages[0].caption, "FileError");
  EXPECT_EQ(p.ui.messages[0].buttons, platform::MB_OKCANCEL);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtNameFilters, ShowTheLabelsAsWritten) {
  const struct {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"Library Files (*.txt)|*.txt|All Files (*.*)|*.*",
       {QStringLiteral("Library Files (*.txt) (*.txt)"), QStringLiteral("All Files (*.*) (*)")}},
      {"select no file and hit \"Open\"", {QStringLiteral("select no file and hit \"Open\" (*)")}},
      {"Text|*.txt;*.TXT", {QStringLiteral("Text (*.txt *.TXT)")}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::qt::NameFilters(c.filter), c.expected) << c.filter;
}

TEST(QtMainMenu, ClosingItEndsTheRealMessageLoopWithZero) {
  platform::qt::QtBackend backend;
  platform::forms::TApplication application(backend, "CorvaneConvert");
  bool started = false;
  QTimer::singleShot(0, [&] {
    started = true;
    QWidget* menu = backend.WindowOf(*shell::Form1);
    QTest::mouseClick(backend.WidgetOf(*shell::Form1->Button1), Qt::LeftButton);
    QTest::mouseClick(backend.WidgetOf(*shell::Form2->Button1), Qt::LeftButton);
    menu->close();
  });
  EXPECT_EQ(shell::RunProgram(application), 0);
  EXPECT_TRUE(started);
  EXPECT_TRUE(application.Terminated());
}

// The real box, looked at and answered from inside its own modal loop.
TEST(QtMessageBoxes, HaveNoIconTheCaptionAndTheButtons) {
  const struct {
    int flags;
    QMessageBox::StandardButton press;
    int answer;
  } cases[] = {
      {platform::MB_OK, QMessageBox::Ok, platform::IDOK},
      {platform::MB_OKCANCEL, QMessageBox::Ok, platform::IDOK},
      {platform::MB_OKCANCEL, QMessageBox::Cancel, platform::IDCANCEL},
  };
  for (const auto& c : cases) {
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      icon = box->icon();
      title = box->windowTitle();
      text = box->text();
      buttons = box->standardButtons();
      modality = box->windowModality();
      box->button(c.press)->click();
    });
    EXPECT_EQ(platform::qt::ShowMessageBox(nullptr, "File:\n<b>a</b>.txt\nnot valid", "Message", c.flags), c.answer);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(title, QStringLiteral("Message"));
    EXPECT_EQ(text, QStringLiteral("File:\n<b>a</b>.txt\nnot valid"));
    EXPECT_EQ(buttons, c.flags == platform::MB_OK
                           ? QMessageBox::StandardButtons(QMessageBox::Ok)
                           : QMessageBox::StandardButtons(QMessageBox::Ok | QMessageBox::Cancel));
    EXPECT_EQ(modality, Qt::ApplicationModal);
  }
}

// The real dialogs, looked at and cancelled from inside their modal loops.
TEST(QtFileDialogs, OpenWhereTheyWereLastUsed) {
  test_support::TempDir dir;
  std::filesystem::create_directories(dir.File("picked"));
  std::filesystem::create_directories(dir.File("methods"));
  const QString picked = QString::fromStdString(dir.File("picked"));
  struct Seen {
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    QFileDialog::FileMode mode = QFileDialog::ExistingFiles;
    QString folder;
    QStringList selected;
    QString suffix;
    QStringList filters;
    bool confirms_overwrite = true;
  };
  Seen seen;
  const auto look_and_cancel = [&seen] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = {dialog->acceptMode(),
            dialog->fileMode(),
            dialog->directory().absolutePath(),
            dialog->selectedFiles(),
            dialog->defaultSuffix(),
            dialog->nameFilters(),
            !dialog->testOption(QFileDialog::DontConfirmOverwrite)};
    dialog->reject();
  };

  // A folder confirmed becomes the folder last used.
  platform::qt::FileDialogs dialogs;
  dialogs.Remember({.kind = platform::FileDialogRequest::Kind::Folder}, dir.File("picked"));

  QTimer::singleShot(0, look_and_cancel);
  EXPECT_EQ(dialogs.Run(nullptr, {.kind = platform::FileDialogRequest::Kind::Open}), std::nullopt);
  EXPECT_EQ(seen.accept, QFileDialog::AcceptOpen);
  EXPECT_EQ(seen.mode, QFileDialog::AnyFile);  // the file need not exist
  EXPECT_EQ(seen.folder, picked);

  // A preset name with a folder of its own opens there, with the name given.
  QTimer::singleShot(0, look_and_cancel);
  const platform::FileDialogRequest save{.kind = platform::FileDialogRequest::Kind::Save,
                                         .title = "Save As",
                                         .filter = "Library Files (*.txt)|*.txt|All Files (*.*)|*.*",
                                         .file_name = dir.File("methods/All.txt"),
                                         .default_ext = "txt"};
  EXPECT_EQ(dialogs.Run(nullptr, save), std::nullopt);
  EXPECT_EQ(seen.accept, QFileDialog::AcceptSave);
  EXPECT_EQ(seen.folder, QString::fromStdString(dir.File("methods")));
  EXPECT_EQ(seen.selected, QStringList{QString::fromStdString(dir.File("methods/All.txt"))});
  EXPECT_EQ(seen.suffix, QStringLiteral("txt"));
  EXPECT_EQ(seen.filters, platform::qt::NameFilters(save.filter));
  EXPECT_FALSE(seen.confirms_overwrite);  // an existing file is replaced without asking

  // A cancelled dialog leaves the folder last used as it was.
  QTimer::singleShot(0, look_and_cancel);
  EXPECT_EQ(dialogs.Run(nullptr, {.kind = platform::FileDialogRequest::Kind::Open}), std::nullopt);
  EXPECT_EQ(seen.folder, picked);
}

}  // namespace
