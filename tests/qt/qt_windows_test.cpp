// The windows on the Qt backend: real widgets clicked, modal boxes and
// dialogs answered in advance or from inside their modal loops.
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
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data_conv/data_conv_window.h"
#include "lib_conv/lib_conv_window.h"
#include "platform/forms/application.h"
#include "platform/qt/form_font.h"
#include "platform/qt/message_box.h"
#include "platform/qt/name_filters.h"
#include "platform/qt/qt_backend.h"
#include "tests/qt/answering_backend.h"
#include "shell/main_page.h"
#include "shell/program.h"
#include "tests/lib_conv/method_library_text.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using platform::qt::QtBackend;
using qt_test::AnsweredMessage;

namespace {

std::string ReportFixture(const std::string& relative) { return test_support::Fixture("reports/" + relative); }

// Drags the data onto the window and drops it there.
void Drop(QWidget* window, const QMimeData& data) {
  const QPoint at(200, 200);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
}

// Under LC_ALL=de_DE.UTF-8 the QApplication has set the C library's locale
// to one with a decimal comma; the output must not show it.
void CheckLocaleTookEffect() {
  const char* wanted = std::getenv("LC_ALL");
  if (wanted == nullptr || std::string(wanted).rfind("de_DE", 0) != 0) return;
  QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), QStringLiteral(","));
}

}  // namespace

class QtWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void startShowsTheDataWindowAndHidesTheMenu();
  void addFileListsThePathInRichEdit1();
  void processWritesTheDataFileAndSetsTheStatus();
  void generateWritesThePcLibrary();
  void exitReturnsToTheMenu();
  void closingAJobWindowReturnsToTheMenu();
  void hiddenControlsStayHidden();
  void widgetsFollowTheFormDescription();
  void boxesCarryTheirCaptionAndButtons();
  void theDestinationComesFromAFolderPicker();
  void droppedFilesAreAddedAsAddFileAddsThem();
  void filesDroppedOntoATextBoxAreAddedNotTyped();
  void theFontFallsBackToTheDefaultSans();
  void nameFiltersShowTheLabelsAsWritten_data();
  void nameFiltersShowTheLabelsAsWritten();
  void closingTheMenuEndsTheProgramWithZero();
  void messageBoxesHaveNoIconTheCaptionAndTheButtons_data();
  void messageBoxesHaveNoIconTheCaptionAndTheButtons();
  void fileDialogsOpenWhereTheyWereLastUsed();

 private:
  QWidget* Widget(const platform::forms::TControl* control) const { return backend_->WidgetOf(*control); }
  QWidget* Window(const platform::forms::TForm* form) const { return backend_->WindowOf(*form); }
  void Click(const platform::forms::TButton* button) {
    QWidget* widget = Widget(button);
    QVERIFY(widget != nullptr);
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton);
  }
  void StartDataWindow() {
    Click(shell::Form1->Button1);
    QVERIFY(QTest::qWaitForWindowExposed(Window(shell::Form2)));
  }
  QString RichEdit1Text() const { return qobject_cast<QTextEdit*>(Widget(shell::Form2->RichEdit1))->toPlainText(); }

  std::unique_ptr<qt_test::AnsweringBackend> backend_;
  std::unique_ptr<platform::forms::TApplication> application_;
};

void QtWindowsTest::init() {
  backend_ = std::make_unique<qt_test::AnsweringBackend>();
  application_ = std::make_unique<platform::forms::TApplication>(*backend_, "CorvaneConvert");
  shell::CreateWindows(*application_);
  shell::Form1->SetVisible(true);  // what Run does before the loop
  QVERIFY(QTest::qWaitForWindowExposed(Window(shell::Form1)));
}

void QtWindowsTest::cleanup() {
  application_.reset();
  if (backend_) QVERIFY(backend_->TakeAnsweredMessages().empty());
  backend_.reset();
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void QtWindowsTest::startShowsTheDataWindowAndHidesTheMenu() {
  Click(shell::Form1->Button1);
  QVERIFY(QTest::qWaitForWindowExposed(Window(shell::Form2)));
  QVERIFY(!Window(shell::Form1)->isVisible());
  QVERIFY(!Window(shell::Form3)->isVisible());
  QVERIFY(shell::Form2->GetVisible());
  QVERIFY(!shell::Form1->GetVisible());
}

void QtWindowsTest::addFileListsThePathInRichEdit1() {
  StartDataWindow();
  backend_->SetNextFileName("/data/out");
  Click(shell::Form2->Button6);
  backend_->SetNextFileName("/runs/A0309001.D/epatemp.txt");
  Click(shell::Form2->Button4);
  backend_->SetNextFileName("/runs/A0309002.D/epatemp.txt");
  Click(shell::Form2->Button4);
  QCOMPARE(RichEdit1Text(), QStringLiteral("/runs/A0309001.D/epatemp.txt\n/runs/A0309002.D/epatemp.txt\n"));
  QCOMPARE(qobject_cast<QLineEdit*>(Widget(shell::Form2->RichEdit2))->text(), QStringLiteral("/data/out/"));
  QCOMPARE(backend_->TakeAnsweredDialogs().size(), std::size_t{3});
}

void QtWindowsTest::processWritesTheDataFileAndSetsTheStatus() {
  CheckLocaleTookEffect();
  test_support::TempDir out;
  StartDataWindow();
  backend_->SetNextFileName(out.Path().string());
  Click(shell::Form2->Button6);
  backend_->SetNextFileName(ReportFixture("0309A/A0309001.D/epatemp.txt"));
  Click(shell::Form2->Button4);
  backend_->SetNextFileName(out.File("missing.D/epatemp.txt"));
  Click(shell::Form2->Button4);
  backend_->SetNextAnswer(platform::IDCANCEL);  // the answer changes nothing
  Click(shell::Form2->Button3);

  QCOMPARE(test_support::ReadBytes(out.File("A0309001.txt")),
           test_support::ReadBytes(ReportFixture("expected/A0309001.txt")));
  QCOMPARE(qobject_cast<QLabel*>(Widget(shell::Form2->Label2))->text(), QStringLiteral("Processing Complete"));
  // The box of the missing report came while the pointer showed busy.
  const std::vector<AnsweredMessage> boxes = backend_->TakeAnsweredMessages();
  QCOMPARE(boxes.size(), std::size_t{1});
  QCOMPARE(boxes[0].caption, std::string("FileError"));
  QCOMPARE(boxes[0].flags, platform::MB_OKCANCEL);
  QVERIFY(boxes[0].busy);
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void QtWindowsTest::generateWritesThePcLibrary() {
  CheckLocaleTookEffect();
  test_support::TempDir dir;
  using lib_conv_test::operator+;
  test_support::WriteBytes(dir.File("lib8261.ini"),
                           lib_conv_test::Text(lib_conv_test::Preamble() + lib_conv_test::Sections(1, 2)));
  shell::Form1->Button2Click(shell::Form1->Button2);  // the menu's hidden entry
  QVERIFY(QTest::qWaitForWindowExposed(Window(shell::Form3)));
  backend_->SetNextFileName(dir.File("lib8261.ini"));
  Click(shell::Form3->Button2);
  backend_->SetNextFileName(dir.File("pc.txt"));
  Click(shell::Form3->Button5);

  QCOMPARE(test_support::ReadBytes(dir.File("pc.txt")),
           std::string("COMPOUND LIBRARY\r\n"
                       "C1\tanalyte\t 1.50\t1.25\t999.00\t999.00\t11.00\t99.00\t99.00\t99.00\t99.00\r\n"
                       "C2\tanalyte\t 2.50\t2.25\t999.00\t999.00\t12.00\t99.00\t99.00\t99.00\t99.00\r\n"));
  const auto dialogs = backend_->TakeAnsweredDialogs();
  QCOMPARE(dialogs.size(), std::size_t{2});
  QCOMPARE(dialogs[1].kind, platform::FileDialogRequest::Kind::Save);
  QCOMPARE(qobject_cast<QLineEdit*>(Widget(shell::Form3->RichEdit1))->text().toStdString(), dir.File("lib8261.ini"));
}

void QtWindowsTest::exitReturnsToTheMenu() {
  StartDataWindow();
  backend_->SetNextFileName("/data/out");
  Click(shell::Form2->Button6);
  Click(shell::Form2->Button1);
  QVERIFY(QTest::qWaitForWindowExposed(Window(shell::Form1)));
  QVERIFY(!Window(shell::Form2)->isVisible());
  QCOMPARE(qobject_cast<QLineEdit*>(Widget(shell::Form2->RichEdit2))->text(), QString());
}

void QtWindowsTest::closingAJobWindowReturnsToTheMenu() {
  StartDataWindow();
  backend_->SetNextFileName("/data/out");
  Click(shell::Form2->Button6);
  QVERIFY(Window(shell::Form2)->close() == false);  // the form decides: hidden, not closed
  QVERIFY(QTest::qWaitForWindowExposed(Window(shell::Form1)));
  QVERIFY(!Window(shell::Form2)->isVisible());
  QCOMPARE(shell::Form2->Record.DestinationChosen, std::uint8_t{0});

  shell::Form1->Button2Click(shell::Form1->Button2);
  QVERIFY(QTest::qWaitForWindowExposed(Window(shell::Form3)));
  Window(shell::Form3)->close();
  QVERIFY(Window(shell::Form1)->isVisible());
  QVERIFY(!Window(shell::Form3)->isVisible());
  QVERIFY(!application_->Terminated());
}

void QtWindowsTest::hiddenControlsStayHidden() {
  for (int round = 0; round < 2; ++round) {
    QVERIFY(Widget(shell::Form1->Button1)->isVisible());
    QVERIFY(Widget(shell::Form1->Label1)->isVisible());
    QVERIFY(!Widget(shell::Form1->Button2)->isVisible());
    QVERIFY(!Widget(shell::Form1->Label2)->isVisible());
    StartDataWindow();
    for (const auto* scratch :
         {shell::Form2->Label1, shell::Form2->Label3, shell::Form2->Label6, shell::Form2->Label7}) {
      QVERIFY(!Widget(scratch)->isVisible());
    }
    Click(shell::Form2->Button1);
    QVERIFY(QTest::qWaitForWindowExposed(Window(shell::Form1)));
  }
}

void QtWindowsTest::widgetsFollowTheFormDescription() {
  QCOMPARE(Window(shell::Form1)->windowTitle(), QStringLiteral("Converting Agilent Corvane to Corvane4"));
  QCOMPARE(Window(shell::Form2)->windowTitle(), QStringLiteral("Convert Agilent Data Files (3/9/06)"));
  QCOMPARE(Window(shell::Form3)->windowTitle(), QStringLiteral("Convert Agilent Library Files"));

  auto* destination = qobject_cast<QPushButton*>(Widget(shell::Form2->Button6));
  QVERIFY(destination != nullptr);
  QCOMPARE(destination->text(), QStringLiteral("Destination folder"));
  QCOMPARE(destination->geometry(), QRect(32, 32, 113, 25));
  QCOMPARE(destination->toolTip(), QStringLiteral("browse to folder to put processed files"));
  QVERIFY(destination->font().bold());
  QVERIFY(!Widget(shell::Form2->Button1)->font().bold());
  QCOMPARE(Widget(shell::Form2->Button1)->toolTip(), QString());
  QCOMPARE(Widget(shell::Form2->RichEdit1)->geometry(), QRect(32, 128, 409, 249));
  QCOMPARE(Widget(shell::Form2->Label4)->pos(), QPoint(32, 64));
  QCOMPARE(Widget(shell::Form3->Button4)->toolTip(), QStringLiteral("Return to main menu"));

  // The Tab key goes Process, Add file, RichEdit1, Clear all, Destination
  // folder, RichEdit2, Exit.
  const std::vector<const platform::forms::TControl*> order = {
      shell::Form2->Button3, shell::Form2->Button4,   shell::Form2->RichEdit1, shell::Form2->Button5,
      shell::Form2->Button6, shell::Form2->RichEdit2, shell::Form2->Button1};
  StartDataWindow();
  QTRY_COMPARE(QApplication::focusWidget(), Widget(order[0]));
  for (std::size_t i = 1; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), Widget(order[i]));
  }
}

void QtWindowsTest::boxesCarryTheirCaptionAndButtons() {
  StartDataWindow();
  backend_->SetNextAnswer(platform::IDOK);
  Click(shell::Form2->Button4);
  const std::vector<AnsweredMessage> boxes = backend_->TakeAnsweredMessages();
  QCOMPARE(boxes.size(), std::size_t{1});
  QCOMPARE(boxes[0], (AnsweredMessage{"You must select destination folder first", "Message", platform::MB_OK, false}));
  QVERIFY(backend_->TakeAnsweredDialogs().empty());
}

void QtWindowsTest::theDestinationComesFromAFolderPicker() {
  StartDataWindow();
  backend_->SetNextFileName("/data/out");
  Click(shell::Form2->Button6);
  backend_->SetNextFileName(std::nullopt);
  Click(shell::Form2->Button6);
  const auto dialogs = backend_->TakeAnsweredDialogs();
  QCOMPARE(dialogs.size(), std::size_t{2});
  QCOMPARE(dialogs[0].kind, platform::FileDialogRequest::Kind::Folder);
  QCOMPARE(dialogs[1].file_name, std::string("/data/out/Destination folder"));
  QCOMPARE(shell::Form2->Record.DestinationFolder, std::string("/data/out/"));
}

void QtWindowsTest::droppedFilesAreAddedAsAddFileAddsThem() {
  test_support::TempDir dir;
  const std::vector<std::string> files = {dir.File("b.txt"), dir.File("a.txt")};
  for (const auto& file : files) test_support::WriteBytes(file, "x");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(files[0])),
                QUrl::fromLocalFile(QString::fromStdString(files[1])),
                QUrl::fromLocalFile(QString::fromStdString(dir.Path().string()))});
  StartDataWindow();
  QWidget* window = Window(shell::Form2);
  QVERIFY(window->acceptDrops());
  QVERIFY(!Window(shell::Form1)->acceptDrops());

  // Before a destination: refused once, with Add file's message.
  backend_->SetNextAnswer(platform::IDOK);
  Drop(window, data);
  const std::vector<AnsweredMessage> boxes = backend_->TakeAnsweredMessages();
  QCOMPARE(boxes.size(), std::size_t{1});
  QCOMPARE(boxes[0].text, std::string("You must select destination folder first"));
  QCOMPARE(RichEdit1Text(), QString());

  // After: the files in drop order, the folder left out.
  backend_->SetNextFileName(dir.Path().string());
  Click(shell::Form2->Button6);
  Drop(window, data);
  QCOMPARE(RichEdit1Text(), QString::fromStdString(files[0] + "\n" + files[1] + "\n"));
}

// A text box would insert a dropped file's address as text; the window adds
// the file instead. Each drop goes to the widget that receives it on screen:
// the list box's viewport, the destination box itself.
void QtWindowsTest::filesDroppedOntoATextBoxAreAddedNotTyped() {
  test_support::TempDir dir;
  std::filesystem::create_directories(dir.File("S.D"));
  test_support::WriteBytes(dir.File("S.D/epatemp.txt"), "x");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.File("S.D")))});
  StartDataWindow();
  backend_->SetNextFileName(dir.Path().string());
  Click(shell::Form2->Button6);

  auto* list = qobject_cast<QTextEdit*>(Widget(shell::Form2->RichEdit1));
  auto* destination = qobject_cast<QLineEdit*>(Widget(shell::Form2->RichEdit2));
  const std::string report = dir.File("S.D") + "/epatemp.txt";
  Drop(list->viewport(), data);
  QCOMPARE(RichEdit1Text(), QString::fromStdString(report + "\n"));
  Drop(destination, data);
  QCOMPARE(RichEdit1Text(), QString::fromStdString(report + "\n" + report + "\n"));
  QCOMPARE(destination->text(), QString::fromStdString(dir.Path().string() + "/"));
  QCOMPARE(shell::Form2->Record.FileCount, 2);
}

void QtWindowsTest::theFontFallsBackToTheDefaultSans() {
  const QFont font = platform::qt::FormFont("MS Sans Serif", -11);
  QCOMPARE(font.pixelSize(), 11);
  QCOMPARE(QFontInfo(font).family(), QFontInfo(QApplication::font()).family());
  QCOMPARE(Window(shell::Form1)->font().pixelSize(), 11);
  // Narrowed to the width the captions were laid out for: the main menu's
  // line ends before its Start button.
  auto* line = qobject_cast<QLabel*>(Widget(shell::Form1->Label1));
  QVERIFY(line->geometry().right() < Widget(shell::Form1->Button1)->geometry().left());
}

void QtWindowsTest::nameFiltersShowTheLabelsAsWritten_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("library") << QStringLiteral("Library Files (*.txt)|*.txt|All Files (*.*)|*.*")
                           << QStringList{QStringLiteral("Library Files (*.txt) (*.txt)"),
                                          QStringLiteral("All Files (*.*) (*)")};
  QTest::newRow("label only") << QStringLiteral("select no file and hit \"Open\"")
                              << QStringList{QStringLiteral("select no file and hit \"Open\" (*)")};
  QTest::newRow("two patterns") << QStringLiteral("Text|*.txt;*.TXT")
                                << QStringList{QStringLiteral("Text (*.txt *.TXT)")};
  QTest::newRow("none") << QString() << QStringList{};
}

void QtWindowsTest::nameFiltersShowTheLabelsAsWritten() {
  QFETCH(QString, filter);
  QFETCH(QStringList, expected);
  QCOMPARE(platform::qt::NameFilters(filter.toStdString()), expected);
}

void QtWindowsTest::closingTheMenuEndsTheProgramWithZero() {
  // A program of its own, with the real message loop.
  cleanup();
  QtBackend backend;
  platform::forms::TApplication application(backend, "CorvaneConvert");
  bool started = false;
  QTimer::singleShot(0, [&] {
    started = true;
    QWidget* menu = backend.WindowOf(*shell::Form1);
    QTest::mouseClick(backend.WidgetOf(*shell::Form1->Button1), Qt::LeftButton);
    QTest::mouseClick(backend.WidgetOf(*shell::Form2->Button1), Qt::LeftButton);
    menu->close();
  });
  QCOMPARE(shell::RunProgram(application), 0);
  QVERIFY(started);
  QVERIFY(application.Terminated());
}

void QtWindowsTest::messageBoxesHaveNoIconTheCaptionAndTheButtons_data() {
  QTest::addColumn<int>("flags");
  QTest::addColumn<bool>("press_cancel");
  QTest::addColumn<int>("answer");
  QTest::newRow("OK") << platform::MB_OK << false << platform::IDOK;
  QTest::newRow("OK of OK and Cancel") << platform::MB_OKCANCEL << false << platform::IDOK;
  QTest::newRow("Cancel") << platform::MB_OKCANCEL << true << platform::IDCANCEL;
}

// The real box, looked at and answered from inside its own modal loop.
void QtWindowsTest::messageBoxesHaveNoIconTheCaptionAndTheButtons() {
  QFETCH(int, flags);
  QFETCH(bool, press_cancel);
  QFETCH(int, answer);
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
    box->button(press_cancel ? QMessageBox::Cancel : QMessageBox::Ok)->click();
  });
  QCOMPARE(platform::qt::ShowMessageBox(nullptr, "File:\n<b>a</b>.txt\nnot valid", "Message", flags), answer);
  QCOMPARE(icon, QMessageBox::NoIcon);
  QCOMPARE(title, QStringLiteral("Message"));
  QCOMPARE(text, QStringLiteral("File:\n<b>a</b>.txt\nnot valid"));
  QCOMPARE(buttons, flags == platform::MB_OK ? QMessageBox::StandardButtons(QMessageBox::Ok)
                                             : QMessageBox::StandardButtons(QMessageBox::Ok | QMessageBox::Cancel));
  QCOMPARE(modality, Qt::ApplicationModal);
}

// The real dialogs, looked at and cancelled from inside their modal loops.
void QtWindowsTest::fileDialogsOpenWhereTheyWereLastUsed() {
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
  QCOMPARE(dialogs.Run(nullptr, {.kind = platform::FileDialogRequest::Kind::Open}), std::nullopt);
  QCOMPARE(seen.accept, QFileDialog::AcceptOpen);
  QCOMPARE(seen.mode, QFileDialog::AnyFile);  // the file need not exist
  QCOMPARE(seen.folder, picked);

  // A preset name with a folder of its own opens there, with the name given.
  QTimer::singleShot(0, look_and_cancel);
  const platform::FileDialogRequest save{.kind = platform::FileDialogRequest::Kind::Save,
                                         .title = "Save As",
                                         .filter = "Library Files (*.txt)|*.txt|All Files (*.*)|*.*",
                                         .file_name = dir.File("methods/All.txt"),
                                         .default_ext = "txt"};
  QCOMPARE(dialogs.Run(nullptr, save), std::nullopt);
  QCOMPARE(seen.accept, QFileDialog::AcceptSave);
  QCOMPARE(seen.folder, QString::fromStdString(dir.File("methods")));
  QCOMPARE(seen.selected, QStringList{QString::fromStdString(dir.File("methods/All.txt"))});
  QCOMPARE(seen.suffix, QStringLiteral("txt"));
  QCOMPARE(seen.filters, platform::qt::NameFilters(save.filter));
  QVERIFY(!seen.confirms_overwrite);  // an existing file is replaced without asking

  // A cancelled dialog leaves the folder last used as it was.
  QTimer::singleShot(0, look_and_cancel);
  QCOMPARE(dialogs.Run(nullptr, {.kind = platform::FileDialogRequest::Kind::Open}), std::nullopt);
  QCOMPARE(seen.folder, picked);
}

QTEST_MAIN(QtWindowsTest)
#include "qt_windows_test.moc"
