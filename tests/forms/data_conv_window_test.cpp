// The data conversion window: its states and transitions, the folder
// dialog's answer, dropped files and Process.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/files/path_text.h"
#include "tests/support/files.h"
#include "tests/support/window_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::SampleFolder;
using test_support::SamplePath;
using test_support::WindowProgram;

const std::string kNoDestination = "You must select destination folder first";
const std::string kTooMany = "There are too many data files and another entry can not be processed";
const std::string kComplete = "Processing Complete";

// The folder as the window holds it: with a separator at its end, of the
// kind the folder is written with.
std::string Held(const std::string& folder) { return folder + common::SeparatorFor(folder); }

// What a user can do to the window, carried out by Perform. The state tests open the window before
// their first step, so Start is needed only to come back after Exit or Close.
enum class Do { Start, Destination, Add, Drop, Process, ClearAll, Exit, Close };

// One action with its input: answer is read for Destination and Add, dropped for Drop, and the
// other actions use neither, so they can be written as just {Do::Exit}.
struct Step {
  Do what;
  std::optional<std::string> answer = std::nullopt;  // a dialog's answer; nothing cancels
  std::vector<std::string> dropped = {};
};

Step Destination(std::optional<std::string> folder) { return {Do::Destination, std::move(folder)}; }
Step Add(std::optional<std::string> file) { return {Do::Add, std::move(file)}; }
Step Drop(std::vector<std::string> files) { return {Do::Drop, std::nullopt, std::move(files)}; }

// Adding 10 keeps the number at two digits for the counts used here: file 1 is in A0309011.D and
// file 19 in A0309029.D.
std::string Report(int i) { return SamplePath("/runs/A03090" + std::to_string(10 + i) + ".D/epatemp.txt"); }

// The destination of most cases; on real windows created for the picker.
const std::string kOut = SampleFolder("/out");

// Steps that choose a destination and then add the files one at a time. They open count + 1
// dialogs, so 19 files account for 20.
std::vector<Step> WithFiles(int count) {
  std::vector<Step> steps = {Destination(kOut)};
  for (int i = 1; i <= count; ++i) steps.push_back(Add(Report(i)));
  return steps;
}

// The list text expected after WithFiles(count): one path per line, with a line feed after the
// last one too.
std::string ListOf(int count) {
  std::string list;
  for (int i = 1; i <= count; ++i) list += Report(i) + "\n";
  return list;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the steps; returns how many dialogs were shown.
std::size_t Perform(WindowProgram& p, const std::vector<Step>& steps) {
  data_conv::TForm2& w = p.DataWindow();
  for (const Step& step : steps) {
    switch (step.what) {
      case Do::Start:
        p.Click(p.Menu().Button1);
        break;
      case Do::Destination:
        p.ClickWithAnswer(w.Button6, step.answer);
        break;
      case Do::Add:
        p.ClickWithAnswer(w.Button4, step.answer);
        break;
      case Do::Drop:
        p.Drop(w, step.dropped);
        break;
      case Do::Process:
        p.Click(w.Button3);
        break;
      case Do::ClearAll:
        p.Click(w.Button5);
        break;
      case Do::Exit:
        p.Click(w.Button1);
        break;
      case Do::Close:
        p.CloseFromTitleBar(w);
        break;
    }
    // A refused Add leaves its answer unused. Without this, the Destination step after the refused
    // twentieth file would be answered with that file's path.
    p.ui.ClearDialogAnswers();  // an answer no dialog asked for is dropped
  }
  // This is the total since the program was made, not only for these steps; the state test opens
  // no dialog before calling here, so for it the two are the same.
  return p.ui.dialogs.size();
}

// The window's expected state after the last step. The destination is the text with its separator,
// and the status stays empty until Process has run.
struct DataState {
  int chosen;
  int count;
  std::string list;         // RichEdit1
  std::string destination;  // RichEdit2
  std::string status;       // Label2
};

// One row of the state table: the steps, the state they end in, the texts of the message boxes in
// order, the number of dialogs opened, and the windows left visible. Form2 alone is the usual end;
// rows that leave the window expect Form1.
struct Transition {
  const char* name;
  std::vector<Step> steps;
  DataState state;
  std::vector<std::string> messages;
  std::size_t dialogs;
  std::vector<std::string> visible = {"Form2"};
};
// GoogleTest finds this by its name and prints a failing row by its case name instead of dumping
// its bytes.
void PrintTo(const Transition& c, std::ostream* os) { *os << c.name; }

class DataWindowStates : public ::testing::TestWithParam<Transition> {};

// Runs one row and checks the same list in several places: the control's text, the text the window
// system shows, the record's list text and the record's file slots. A change that updates only
// some of them fails here.
TEST_P(DataWindowStates, EndInTheExpectedState) {
  const Transition& t = GetParam();
  WindowProgram p;
  p.Click(p.Menu().Button1);
  EXPECT_EQ(Perform(p, t.steps), t.dialogs);

  const data_conv::TForm2& w = p.DataWindow();
  EXPECT_EQ(w.Record.DestinationChosen, t.state.chosen);
  EXPECT_EQ(w.Record.FileCount, t.state.count);
  EXPECT_EQ(w.RichEdit1->GetText(), t.state.list);
  EXPECT_EQ(w.RichEdit2->GetText(), t.state.destination);
  EXPECT_EQ(w.Label2->GetText(), t.state.status);
  // The windows show the same.
  EXPECT_EQ(p.ShownText(w.RichEdit1), t.state.list);
  EXPECT_EQ(p.ShownText(w.RichEdit2), t.state.destination);
  EXPECT_EQ(p.ShownText(w.Label2), t.state.status);
  EXPECT_EQ(p.MessageTexts(), t.messages);
  EXPECT_EQ(p.VisibleWindows(), t.visible);

  // The record agrees with what the window shows.
  EXPECT_EQ(w.Record.FileListText, t.state.list);
  // Collects the used slots in index order, so the final comparison also proves that they hold the
  // files in the order shown.
  std::string joined;
  for (int i = 0; i < data_conv::kInputFileSlots; ++i) {
    const std::string& slot = w.Record.InputFiles[static_cast<std::size_t>(i)];
    // Slot 0 is never used and files fill the slots from 1 without gaps: with a count of 2, slots
    // 1 and 2 are filled and the rest empty. This also catches slots left filled by Clear all or
    // Exit.
    EXPECT_EQ(slot.empty(), i == 0 || i > t.state.count) << "slot " << i;
    if (!slot.empty()) joined += slot + "\n";
  }
  EXPECT_EQ(joined, t.state.list);
  for (const auto& message : p.ui.messages) {
    EXPECT_EQ(message.caption, "Message");
    EXPECT_EQ(message.buttons, platform::MB_OK);
  }
}

// These equal the first three files of WithFiles, so the case that drops them after 18 files ends
// with kA listed twice.
const std::string kA = Report(1);
const std::string kB = Report(2);
const std::string kC = Report(3);

// The number after the messages is the dialog count, which shows whether a refusal came before or
// after asking. The twentieth file leaves it at 20, one destination plus 19 files, so no dialog
// opened for it. Clear all also forgets the destination, so the case that goes on must choose one
// again and ends at 22. A drop stops at its first refusal: after 18 files kA becomes the
// nineteenth, kB is refused with one message and kC is not tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataWindowStates,
    ::testing::Values(
        Transition{"AddFileBeforeADestination", {Add(kA)}, {0, 0, "", "", ""}, {kNoDestination}, 0},
        Transition{"DestinationThenAddFile", {Destination(kOut), Add(kA)}, {1, 1, kA + "\n", Held(kOut), ""}, {}, 2},
        Transition{"AddFileCancelled",
                   {Destination(kOut), Add(kA), Add(std::nullopt)},
                   {1, 1, kA + "\n", Held(kOut), ""},
                   {},
                   3},
        Transition{"DestinationCancelledBeforeAnyWasChosen",
                   {Destination(std::nullopt), Add(kA)},
                   {0, 0, "", "", ""},
                   {kNoDestination},
                   1},
        Transition{"DestinationCancelledAfterOneWasChosen",
                   {Destination(kOut), Add(kA), Destination(std::nullopt)},
                   {1, 1, kA + "\n", Held(kOut), ""},
                   {},
                   3},
        Transition{"NewDestinationKeepsTheList",
                   {Destination(kOut), Add(kA), Add(kB), Destination(SampleFolder("/other"))},
                   {1, 2, kA + "\n" + kB + "\n", Held(SampleFolder("/other")), ""},
                   {},
                   4},
        Transition{"SameFileTwiceIsListedTwice",
                   {Destination(kOut), Add(kA), Add(kA)},
                   {1, 2, kA + "\n" + kA + "\n", Held(kOut), ""},
                   {},
                   3},
        Transition{"NineteenFiles", WithFiles(19), {1, 19, ListOf(19), Held(kOut), ""}, {}, 20},
        Transition{"TheTwentiethFileIsRefusedWithoutADialog",
                   WithFiles(19) + std::vector<Step>{Add(kA)},
                   {1, 19, ListOf(19), Held(kOut), ""},
                   {kTooMany},
                   20},
        Transition{"AfterTheTwentiethClearAllAllowsAddingAgain",
                   WithFiles(19) + std::vector<Step>{Add(kA), {Do::ClearAll}, Destination(kOut), Add(kB)},
                   {1, 1, kB + "\n", Held(kOut), ""},
                   {kTooMany},
                   22},
        Transition{"ProcessWithAnEmptyList", {{Do::Process}}, {0, 0, "", "", kComplete}, {}, 0},
        Transition{
            "ClearAll", {Destination(kOut), Add(kA), {Do::ClearAll}, Add(kB)}, {0, 0, "", "", ""}, {kNoDestination}, 2},
        Transition{"ExitThenStartShowsAnEmptyWindow",
                   {Destination(kOut), Add(kA), {Do::Exit}, {Do::Start}, Add(kB)},
                   {0, 0, "", "", ""},
                   {kNoDestination},
                   2},
        Transition{
            "ExitReturnsToTheMenu", {Destination(kOut), Add(kA), {Do::Exit}}, {0, 0, "", "", ""}, {}, 2, {"Form1"}},
        Transition{"ClosingTheWindowDoesWhatExitDoes",
                   {Destination(kOut), Add(kA), {Do::Close}},
                   {0, 0, "", "", ""},
                   {},
                   2,
                   {"Form1"}},
        Transition{"DropBeforeADestinationTellsOnce", {Drop({kA, kB, kC})}, {0, 0, "", "", ""}, {kNoDestination}, 0},
        Transition{"DroppedFilesAreListedInDropOrder",
                   {Destination(kOut), Drop({kC, kA, kB})},
                   {1, 3, kC + "\n" + kA + "\n" + kB + "\n", Held(kOut), ""},
                   {},
                   1},
        Transition{"DropAfterFilesWereAdded",
                   {Destination(kOut), Add(kA), Drop({kB})},
                   {1, 2, kA + "\n" + kB + "\n", Held(kOut), ""},
                   {},
                   2},
        Transition{"DropPastNineteenStopsAtTheFirstRefused",
                   WithFiles(18) + std::vector<Step>{Drop({kA, kB, kC})},
                   {1, 19, ListOf(18) + kA + "\n", Held(kOut), ""},
                   {kTooMany},
                   19},
        Transition{"DropWithAnEmptyNameSkipsIt",
                   {Destination(kOut), Drop({"", kA})},
                   {1, 1, kA + "\n", Held(kOut), ""},
                   {},
                   1}),
    [](const auto& test) { return std::string(test.param.name); });

// The folder dialog answers with the folder; the window gets that folder, a
// separator and the preset name, and cuts 18 characters off the end.
struct FolderAnswer {
  const char* name;
  // The name put into the dialog before it opens; empty leaves the window's own, "Destination
  // folder", which is exactly 18 characters long.
  std::string preset;
  std::string folder;
  // Expected in the record and in the box alike, after the cut.
  std::string destination;
};
void PrintTo(const FolderAnswer& c, std::ostream* os) { *os << c.name; }

class FolderAnswers : public ::testing::TestWithParam<FolderAnswer> {};

TEST_P(FolderAnswers, GiveTheDestinationFolder) {
  WindowProgram p;
  p.Click(p.Menu().Button1);
  data_conv::TForm2& w = p.DataWindow();
  // Set after the window is open and before the click, as the dialog takes its name when the
  // button is pressed.
  if (!GetParam().preset.empty()) w.OpenDialog2->FileName = GetParam().preset;
  p.ClickWithAnswer(w.Button6, GetParam().folder);

  ASSERT_EQ(p.ui.dialogs.size(), 1U);
  EXPECT_EQ(p.ui.dialogs[0].kind, platform::FileDialogRequest::Kind::Folder);
  EXPECT_EQ(w.Record.DestinationFolder, GetParam().destination);
  EXPECT_EQ(w.RichEdit2->GetText(), GetParam().destination);
  EXPECT_EQ(p.ShownText(w.RichEdit2), GetParam().destination);
  // Having chosen counts separately from the text: the answer of exactly eighteen characters
  // leaves an empty destination and still sets this.
  EXPECT_EQ(w.Record.DestinationChosen, 1);
}

// With the usual preset the cut removes just the name and leaves folder and separator.
// "Destination folders" has 19 characters, so its first letter "D" stays behind. "/" with "abc"
// makes only 4 characters and is kept whole, while "/" with 17 letters makes exactly 18 and leaves
// nothing. The last preset's length is worked out from the folder's, since the sample root need
// not be one character on every system.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderAnswers,
    ::testing::Values(FolderAnswer{"Folder", "", SampleFolder("/data/out"), Held(SampleFolder("/data/out"))},
                      FolderAnswer{"FolderWithItsSeparator", "", SampleFolder("/data/out/"),
                                   SampleFolder("/data/out/")},
                      FolderAnswer{"WindowsFolder", "", SampleFolder("D:\\Out\\"), SampleFolder("D:\\Out\\")},
                      FolderAnswer{"Root", "", SampleFolder("/"), SampleFolder("/")},
                      // The cut takes 18 characters whatever they are, and a
                      // shorter answer whole.
                      FolderAnswer{"OtherPresetOfEighteen", "abcdefghijklmnopqr", kOut, Held(kOut)},
                      FolderAnswer{"OtherPresetLongerThanEighteen", "Destination folders", kOut, Held(kOut) + "D"},
                      FolderAnswer{"AnswerShorterThanEighteen", "abc", SampleFolder("/"), SampleFolder("/") + "abc"},
                      FolderAnswer{"AnswerOfExactlyEighteen", std::string(18 - SampleFolder("/").size(), 'a'),
                                   SampleFolder("/"), ""}),
    [](const auto& test) { return std::string(test.param.name); });

// The second dialog is cancelled on purpose: its request alone shows where it would open, and the
// record must keep the first folder.
TEST(FolderDialog, OpensWhereTheLastFolderWasPicked) {
  WindowProgram p;
  p.Click(p.Menu().Button1);
  data_conv::TForm2& w = p.DataWindow();
  p.ClickWithAnswer(w.Button6, SampleFolder("/data/out"));
  p.ClickWithAnswer(w.Button6, std::nullopt);
  ASSERT_EQ(p.ui.dialogs.size(), 2U);
  EXPECT_EQ(p.ui.dialogs[0].file_name, "Destination folder");
  // The dialog keeps the whole first answer, name included, while the record holds it with the
  // name cut off. The two must not be mixed up, or the next cut would take characters of the
  // folder.
  EXPECT_EQ(p.ui.dialogs[1].file_name, Held(SampleFolder("/data/out")) + "Destination folder");
  EXPECT_EQ(w.Record.DestinationFolder, Held(SampleFolder("/data/out")));
}

TEST(FileDialogs, NeitherAsksForAnExistingFile) {
  WindowProgram p;
  p.Click(p.Menu().Button1);
  data_conv::TForm2& w = p.DataWindow();
  p.ClickWithAnswer(w.Button6, kOut);
  p.ClickWithAnswer(w.Button4, std::nullopt);
  ASSERT_EQ(p.ui.dialogs.size(), 2U);
  // The flag is one bit among the options, so masking tests it alone and leaves the other options
  // free to change.
  EXPECT_EQ(p.ui.dialogs[0].options & platform::ofFileMustExist, 0);
  EXPECT_EQ(p.ui.dialogs[1].options & platform::ofFileMustExist, 0);
  EXPECT_EQ(p.ui.dialogs[1].kind, platform::FileDialogRequest::Kind::Open);
  EXPECT_EQ(p.ui.dialogs[1].filter, "");
  EXPECT_EQ(p.ui.dialogs[1].title, "");
}

// A dialog that fails is reported as a file failure and counts as cancelled.
TEST(FileDialogs, AFailingDialogShowsFileErrorAndChangesNothing) {
  WindowProgram p;
  p.Click(p.Menu().Button1);
  data_conv::TForm2& w = p.DataWindow();
  p.ClickWithAnswer(w.Button6, kOut);
  p.ClickWithAnswer(w.Button4, kA);
  // The hook stays in place for both clicks that follow, so adding a file and choosing a
  // destination each fail once. That is why two boxes are expected, while count, list and folder
  // stay as the first two clicks left them.
  p.ui.on_dialog = [](const platform::FileDialogRequest&) { throw std::runtime_error("no dialog"); };
  p.ClickWithAnswer(w.Button4, kB);
  p.ClickWithAnswer(w.Button6, SampleFolder("/other"));

  EXPECT_EQ(w.Record.FileCount, 1);
  EXPECT_EQ(w.RichEdit1->GetText(), kA + "\n");
  EXPECT_EQ(w.Record.DestinationFolder, Held(kOut));
  const platform::ShownMessage file_error{std::string(common::kFileErrorText), std::string(common::kFileErrorCaption),
                                          platform::MB_OKCANCEL};
  EXPECT_EQ(p.ui.messages, (std::vector<platform::ShownMessage>{file_error, file_error}));
}

TEST(Controls, TheDescriptionOfTheWindow) {
  WindowProgram p;
  const data_conv::TForm2& w = p.DataWindow();
  EXPECT_EQ(w.GetCaption(), "Convert Agilent Data Files (3/9/06)");
  // In the order left, top, width, height.
  EXPECT_EQ((std::vector<int>{w.GetLeft(), w.GetTop(), w.GetWidth(), w.GetHeight()}),
            (std::vector<int>{430, 139, 503, 446}));
  EXPECT_EQ(w.GetFontName(), "MS Sans Serif");
  EXPECT_EQ(w.GetFontHeight(), -11);

  // Keyboard order: Process, Add file, RichEdit1, Clear all, Destination
  // folder, RichEdit2, Exit.
  std::vector<std::string> order(7);
  // Places each control's name at its tab position. Controls with a negative order take no part;
  // an order above 6 makes at() throw, and two controls sharing a position leave an empty name
  // elsewhere, so the comparison fails for gaps and duplicates too.
  for (const auto* control : w.Controls()) {
    if (control->GetTabOrder() >= 0) order.at(static_cast<std::size_t>(control->GetTabOrder())) = control->GetName();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Button3", "Button4", "RichEdit1", "Button5", "Button6", "RichEdit2",
                                             "Button1"}));
  // Bold with hints: every button but Exit.
  for (const auto* button : {w.Button6, w.Button4, w.Button3, w.Button5}) {
    EXPECT_TRUE(button->GetBold()) << button->GetName();
    EXPECT_TRUE(button->GetShowHint()) << button->GetName();
  }
  EXPECT_FALSE(w.Button1->GetBold());
  EXPECT_EQ(w.Button1->GetHint(), "");
  // These labels exist in the window but must not be seen by the user.
  for (const auto* scratch : {w.Label1, w.Label3, w.Label6, w.Label7}) EXPECT_FALSE(scratch->GetVisible());
}

// A dropped folder gives the reports in it, sorted as the batch command finds
// them, each through Add file's checks, up to the limit of 19.
TEST(DroppedFolders, AddTheReportsFoundInThemUpToTheLimit) {
  test_support::TempDir dir;
  const auto put = [&dir](const std::string& relative) {
    std::filesystem::create_directories((dir.Path() / relative).parent_path());
    test_support::WriteBytes(dir.File(relative), "x");
  };
  // The zero padding makes text order equal number order; without it S10.D would sort before S2.D
  // and the expected list would be wrong.
  auto folder = [](int i) { return "S" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".D"; };
  // Written from 24 down to 1, so that a listing in order of creation cannot pass for a sorted
  // one. S02 gets its report in capitals to show that the name is matched in either case and
  // listed as it is spelled on disk.
  for (int i = 24; i >= 1; --i) put("seq/" + folder(i) + (i == 2 ? "/EPATEMP.TXT" : "/epatemp.txt"));
  put("seq/S01.D/notes.txt");
  put("single/X.D/epatemp.txt");

  WindowProgram p;
  data_conv::TForm2& w = p.DataWindow();
  p.Click(p.Menu().Button1);
  p.ClickWithAnswer(w.Button6, dir.Path().string());
  // The single report takes the first place and the folder offers 24 more. S01 to S18 fill the
  // list to 19, S19 is refused with the one message, and the rest bring no further messages.
  p.Drop(w, {dir.File("single/X.D/epatemp.txt"), dir.File("seq")});

  // The search joins names with the system's separator. The cast is needed because this constant
  // is a wide character on Windows.
  const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
  std::string expected = dir.File("single/X.D/epatemp.txt") + "\n";
  for (int i = 1; i <= 18; ++i) {
    expected += dir.File("seq") + sep + folder(i) + sep + (i == 2 ? "EPATEMP.TXT" : "epatemp.txt") + "\n";
  }
  EXPECT_EQ(w.Record.FileCount, 19);
  EXPECT_EQ(w.RichEdit1->GetText(), expected);
  EXPECT_EQ(p.MessageTexts(), std::vector<std::string>{kTooMany});
}

// Process: every listed report, in order, into the folder chosen last.
class Process : public ::testing::Test {
 protected:
  // Opens the window from the menu, so the tests start with it shown and with no destination and
  // no files.
  void SetUp() override { p.Click(p.Menu().Button1); }

  static std::string Sample(const std::string& folder) { return test_support::Fixture("reports/0309A/" + folder); }
  static std::string Expected(const std::string& name) {
    return test_support::ReadBytes(test_support::Fixture("reports/expected/" + name));
  }

  WindowProgram p;
  // Refers into p and therefore must stay declared after it, as members are initialised in the
  // order of declaration.
  data_conv::TForm2& w = p.DataWindow();
  test_support::TempDir first;
  test_support::TempDir last;
  // The spelling matters on file systems that tell case apart: the second report's name is in
  // capitals. The third is cut off before its end and brings a message when processed.
  const std::vector<std::string> reports = {Sample("A0309001.D/epatemp.txt"), Sample("A0309002.D/EPATEMP.TXT"),
                                            Sample("A0309003.D/epatemp.txt")};
};

// The destination changes after the files were added, so this shows that the folder is read when
// Process is pressed and not remembered with each file.
TEST_F(Process, ConvertsEveryListedReportIntoTheLastDestination) {
  p.ClickWithAnswer(w.Button6, first.Path().string());
  for (const auto& report : reports) p.ClickWithAnswer(w.Button4, report);
  p.ClickWithAnswer(w.Button6, last.Path().string());
  p.Click(w.Button3);

  EXPECT_TRUE(test_support::Snapshot(first.Path().string()).empty());
  // Each output is named after the report's folder, A0309001.D giving A0309001.txt, since the
  // reports themselves share one name. The cut-off report has an output file as well.
  EXPECT_EQ(test_support::Snapshot(last.Path().string()),
            (std::map<std::string, std::string>{{"A0309001.txt", Expected("A0309001.txt")},
                                                {"A0309002.txt", Expected("A0309002.txt")},
                                                {"A0309003.txt", Expected("A0309003.txt")}}));
  // The cut-off third report is told about, and the batch goes on to the end.
  EXPECT_EQ(p.MessageTexts(), (std::vector<std::string>{"End of file:\n" + reports[2] + "\nreached before expected"}));
  EXPECT_EQ(w.Label2->GetText(), kComplete);
  EXPECT_EQ(p.ui.cursor_history, (std::vector<int>{platform::crHourGlass, platform::crDefault}));
  EXPECT_EQ(w.Record.FileCount, 3);
  // Left at the last file processed, which equals the count because numbering starts at 1.
  EXPECT_EQ(w.Record.CurrentFile, 3);
}

// The same report listed twice gives one output file, the second conversion replacing the first.
TEST_F(Process, PressedAgainWritesTheSameFilesAnew) {
  p.ClickWithAnswer(w.Button6, last.Path().string());
  p.ClickWithAnswer(w.Button4, reports[0]);
  p.ClickWithAnswer(w.Button4, reports[0]);
  p.Click(w.Button3);
  // Removing the output proves that the second press really writes it again and does not rely on
  // the file from the first.
  std::filesystem::remove(last.File("A0309001.txt"));
  p.Click(w.Button3);
  EXPECT_EQ(test_support::Snapshot(last.Path().string()),
            (std::map<std::string, std::string>{{"A0309001.txt", Expected("A0309001.txt")}}));
  // Processing does not use up the list, so it can be run again without adding the files anew.
  EXPECT_EQ(w.Record.FileCount, 2);
}

// An empty list is no error: the pointer still goes to the hourglass and back, and completion is
// reported.
TEST_F(Process, WithAnEmptyListWritesNothing) {
  p.ClickWithAnswer(w.Button6, last.Path().string());
  p.Click(w.Button3);
  EXPECT_TRUE(test_support::Snapshot(last.Path().string()).empty());
  EXPECT_EQ(w.Label2->GetText(), kComplete);
  EXPECT_EQ(p.ui.cursor_history, (std::vector<int>{platform::crHourGlass, platform::crDefault}));
}

// A failure that the conversion does not handle itself: the pointer from
// before comes back, the status stays empty and the failure goes on to the
// message loop.
struct Abort {};

TEST_F(Process, PutsBackThePointerAlsoAfterAFailure) {
  // Differs from the default pointer, so that restoring the earlier one can be told apart from
  // simply resetting it.
  constexpr int kCrossPointer = -3;
  p.ui.SetCursor(kCrossPointer);
  p.ClickWithAnswer(w.Button6, last.Path().string());
  // Listed first and absent from the disk, so reading it brings up the file error box before the
  // good report gets its turn.
  p.ClickWithAnswer(w.Button4, last.File("missing.D/epatemp.txt"));
  p.ClickWithAnswer(w.Button4, reports[0]);
  // Throws out of the box instead of answering it, which simulates a failure in the middle of the
  // conversion. Boxes with another caption pass through, and the final check needs that.
  p.ui.on_message = [](const platform::ShownMessage& message) {
    if (message.caption == common::kFileErrorCaption) throw Abort{};
  };

  // Calls the handler directly, because a click goes through the message loop, which would catch
  // the exception before the test could see it.
  EXPECT_THROW(w.Button3Click(w.Button3), Abort);
  // The first entry is the test's own SetCursor call; the handler adds the other two.
  EXPECT_EQ(p.ui.cursor_history, (std::vector<int>{kCrossPointer, platform::crHourGlass, kCrossPointer}));
  EXPECT_EQ(w.Label2->GetText(), "");
  EXPECT_TRUE(test_support::Snapshot(last.Path().string()).empty());  // the second report was not reached

  p.Click(w.Button3);  // as the message loop delivers it
  EXPECT_EQ(p.ui.Cursor(), kCrossPointer);
  // Only the message loop's own box is listed, with no text because Abort carries none. The file
  // error boxes are absent, as the hook threw before they were recorded.
  EXPECT_EQ(p.ui.messages,
            (std::vector<platform::ShownMessage>{{"", "CorvaneConvert", platform::MB_OK | platform::MB_ICONSTOP}}));
}

}  // namespace
