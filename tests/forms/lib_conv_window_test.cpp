// The library conversion window: its states, Generate PC Library and the
// save dialog it leads to.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/files/native_path.h"
#include "lib_conv/default_library_name.h"
#include "tests/lib_conv/method_library_text.h"
#include "tests/support/files.h"
#include "tests/support/window_program.h"
#include "tests/support/temp_dir.h"

namespace {

using lib_conv_test::operator+;
using test_support::WindowProgram;

const std::string kNoLibrary = "You must select library to process";
const std::string kTitle = "COMPOUND LIBRARY\r\n";

// The PC library of sections 1 and 2 of the test libraries.
const std::string kTwoEntries = kTitle +
                                "C1\tanalyte\t 1.50\t1.25\t999.00\t999.00\t11.00\t99.00\t99.00\t99.00\t99.00\r\n"
                                "C2\tanalyte\t 2.50\t2.25\t999.00\t999.00\t12.00\t99.00\t99.00\t99.00\t99.00\r\n";

// Each test gets its own window program and temporary folder, with the library window already
// opened by the constructor. The members are initialised in the order they are declared and before
// the constructor's body runs, so w has p to refer to and the paths have dir. Moving one of them
// above what it uses breaks the fixture.
class LibraryWindow : public ::testing::Test {
 protected:
  LibraryWindow() {
    p.Menu().Button2Click(p.Menu().Button2);  // the menu's hidden entry
    test_support::WriteBytes(library, lib_conv_test::Text(lib_conv_test::Preamble() + lib_conv_test::Sections(1, 2)));
    test_support::WriteBytes(other, "not a method library\n");
  }

  // An empty optional stands for a dialog the user cancels.
  void Pick(std::optional<std::string> path) { p.ClickWithAnswer(w.Button2, std::move(path)); }
  // The answer is dropped after the click: a refused Generate opens no save dialog, and an answer
  // left in the queue would go to the next dialog the test opens.
  void Generate(std::optional<std::string> answer) {
    p.ui.QueueDialogAnswer(std::move(answer));
    p.Click(w.Button5);
    p.ui.ClearDialogAnswers();
  }

  // The backend records the dialogs of Pick as well, so a test that counts save dialogs has to
  // filter by kind.
  std::vector<platform::FileDialogRequest> SaveRequests() const {
    std::vector<platform::FileDialogRequest> saves;
    for (const auto& request : p.ui.dialogs) {
      if (request.kind == platform::FileDialogRequest::Kind::Save) saves.push_back(request);
    }
    return saves;
  }

  WindowProgram p;
  lib_conv::TForm3& w = p.LibraryWindow();
  test_support::TempDir dir;
  const std::string library = dir.File("lib8261.ini");
  const std::string other = dir.File("other.ini");
  // Not created by the constructor, so its existence tells whether Generate wrote it.
  const std::string output = dir.File("pc.txt");
};

TEST_F(LibraryWindow, GenerateWithoutAPickRefusesAndAsksNothing) {
  Generate(output);
  Pick(library);
  p.Click(w.Button1);  // clear
  Generate(output);
  // One refusal is for the window as it opens, the other for a library that was picked and then
  // cleared.
  EXPECT_EQ(p.MessageTexts(), (std::vector<std::string>{kNoLibrary, kNoLibrary}));
  EXPECT_TRUE(SaveRequests().empty());
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(LibraryWindow, PickThenCancelledPickKeepsThePathShownButNotPicked) {
  Pick(library);
  EXPECT_EQ(w.Record.LibrarySelected, 1);
  EXPECT_EQ(w.RichEdit1->GetText(), library);
  EXPECT_EQ(p.ShownText(w.RichEdit1), library);
  // Cancelling takes the selection back but not the text, so the box alone does not tell whether
  // Generate will run.
  Pick(std::nullopt);
  EXPECT_EQ(w.Record.LibrarySelected, 0);
  EXPECT_EQ(w.RichEdit1->GetText(), library);
  Generate(output);
  EXPECT_EQ(p.MessageTexts(), (std::vector<std::string>{kNoLibrary}));
}

TEST_F(LibraryWindow, ClearEmptiesTheBoxButAPickCancelledAfterShowsTheEarlierPath) {
  Pick(library);
  Generate(output);
  // Checked first, since the loop below would prove nothing on slots that had not been filled.
  ASSERT_EQ(w.Record.CompoundNames[1], "C1");
  p.Click(w.Button1);
  EXPECT_EQ(w.RichEdit1->GetText(), "");
  EXPECT_EQ(p.ShownText(w.RichEdit1), "");
  EXPECT_EQ(w.Record.LibrarySelected, 0);
  for (int slot = 0; slot < lib_conv::kLibrarySlots; ++slot) {
    const auto i = static_cast<std::size_t>(slot);
    EXPECT_EQ(w.Record.CompoundNames[i], "");
    EXPECT_EQ(w.Record.ValuesA[i], 0.0F);
    EXPECT_EQ(w.Record.ValuesB[i], 0.0F);
    EXPECT_EQ(w.Record.ValuesC[i], 0.0F);
    EXPECT_EQ(w.Record.SurrogateFlags[i], 0);
  }
  // Two sections leave the count at 3, not 2, with the first compound in slot 1 as checked above.
  EXPECT_EQ(w.Record.CompoundCount, 3);  // clear leaves the count and the path
  Pick(std::nullopt);
  EXPECT_EQ(w.RichEdit1->GetText(), library);
}

TEST_F(LibraryWindow, GenerateWritesThePcLibraryUnderTheNameGiven) {
  Pick(library);
  Generate(output);
  EXPECT_TRUE(p.ui.messages.empty());
  // Section 2 has ra=2.25, rtb=2.5 and value=12, and its line reads 2.50, 2.25, 999.00, 999.00,
  // 12.00: the rtb value comes ahead of the ra value. The 'a' on the section's kind line goes with
  // the word analyte.
  EXPECT_EQ(test_support::ReadBytes(output), kTwoEntries);
  const auto saves = SaveRequests();
  ASSERT_EQ(saves.size(), 1U);
  const auto& save = saves[0];
  EXPECT_EQ(save.title, "Save As");
  EXPECT_EQ(save.default_ext, "txt");
  EXPECT_EQ(save.filter, "Library Files (*.txt)|*.txt|All Files (*.*)|*.*");
  // It offers a name, so it asks before replacing a file of that name.
  EXPECT_NE(save.options & platform::ofOverwritePrompt, 0);
  EXPECT_EQ(w.Record.LibrarySelected, 1);
}

// The save dialog offers the name derived from the picked library, and the
// picked library stays picked: a second Generate reads it again.
TEST_F(LibraryWindow, GenerateTwiceReadsThePickedFileBothTimes) {
  Pick(library);
  Generate(output);
  // The same path now holds one section instead of two, so an output without C2 can only come from
  // reading the file again, not from the record the first run filled.
  test_support::WriteBytes(library, lib_conv_test::Text(lib_conv_test::Preamble() + lib_conv_test::Sections(1, 1)));
  Generate(dir.File("second.txt"));

  EXPECT_TRUE(p.ui.messages.empty());
  EXPECT_EQ(test_support::ReadBytes(dir.File("second.txt")),
            kTitle + "C1\tanalyte\t 1.50\t1.25\t999.00\t999.00\t11.00\t99.00\t99.00\t99.00\t99.00\r\n");
  EXPECT_EQ(w.Record.LibraryPath, library);
  EXPECT_EQ(w.RichEdit1->GetText(), library);
  const auto saves = SaveRequests();
  ASSERT_EQ(saves.size(), 2U);
  // Both offers come from the library's path; the second does not take up pc.txt, the name the
  // first Generate saved under.
  EXPECT_EQ(saves[0].file_name, lib_conv::DefaultLibraryNameFor(library));
  EXPECT_EQ(saves[1].file_name, lib_conv::DefaultLibraryNameFor(library));
}

TEST_F(LibraryWindow, ANonLibraryIsToldAboutAndTheSaveDialogComesAllTheSame) {
  Pick(other);
  Generate(output);
  EXPECT_EQ(p.MessageTexts(), (std::vector<std::string>{common::NotValidText(other)}));
  EXPECT_EQ(SaveRequests().size(), 1U);
  // The message does not stop the run: the output gets its title line and no entries.
  EXPECT_EQ(test_support::ReadBytes(output), kTitle);
}

// Names outside ASCII (German, Polish, Japanese) in the library's folder and
// the output's name: read and written as they are.
TEST_F(LibraryWindow, NamesOutsideAsciiAreReadAndWrittenAsAnyOther) {
  const std::string folder = dir.File("Methoden Łódź Köln 日本語.m");
  std::filesystem::create_directories(common::ToPath(folder));
  // preferred_separator is a wchar_t on Windows, hence the cast before it joins a std::string.
  const std::string named = folder + static_cast<char>(std::filesystem::path::preferred_separator) + "lib8261.ini";
  test_support::WriteBytes(named, test_support::ReadBytes(library));
  const std::string out = dir.File("PC-Bibliothek Świętokrzyskie 出力.txt");
  Pick(named);
  EXPECT_EQ(p.ShownText(w.RichEdit1), named);
  Generate(out);
  // The streamed part is evaluated only when the check fails, that is when there is a message, so
  // front() is not called on an empty vector.
  EXPECT_TRUE(p.ui.messages.empty()) << p.MessageTexts().front();
  EXPECT_EQ(test_support::ReadBytes(out), kTwoEntries);
}

TEST_F(LibraryWindow, ExitAndBackKeepsThePick) {
  Pick(library);
  p.Click(w.Button4);
  EXPECT_EQ(p.VisibleWindows(), (std::vector<std::string>{"Form1"}));
  // The same hidden entry the constructor used. w still refers to the same window, so its text and
  // record show what Exit kept.
  p.Menu().Button2Click(p.Menu().Button2);
  EXPECT_EQ(w.RichEdit1->GetText(), library);
  EXPECT_EQ(w.Record.LibrarySelected, 1);
  Generate(output);
  EXPECT_EQ(test_support::ReadBytes(output), kTwoEntries);
}

TEST_F(LibraryWindow, ClosingTheWindowDoesWhatExitDoes) {
  Pick(library);
  p.CloseFromTitleBar(w);
  EXPECT_EQ(p.VisibleWindows(), (std::vector<std::string>{"Form1"}));
  EXPECT_EQ(w.Record.LibrarySelected, 1);
  EXPECT_EQ(w.RichEdit1->GetText(), library);
}

TEST_F(LibraryWindow, AFailingDialogShowsFileErrorAndLeavesThePathAsItWas) {
  Pick(library);
  // Set after the first pick, so that one succeeds; from here on a dialog throws and the path of
  // the second pick does not arrive.
  p.ui.on_dialog = [](const platform::FileDialogRequest&) { throw std::runtime_error("no dialog"); };
  Pick(other);
  // The same state a cancelled pick leaves: nothing selected, the earlier path kept.
  EXPECT_EQ(w.Record.LibrarySelected, 0);
  EXPECT_EQ(w.Record.LibraryPath, library);
  EXPECT_EQ(w.RichEdit1->GetText(), library);
  EXPECT_EQ(p.ui.messages,
            (std::vector<platform::ShownMessage>{
                {std::string(common::kFileErrorText), std::string(common::kFileErrorCaption), platform::MB_OKCANCEL}}));
}

TEST_F(LibraryWindow, TheDescriptionOfTheWindow) {
  EXPECT_EQ(w.GetCaption(), "Convert Agilent Library Files");
  EXPECT_EQ((std::vector<int>{w.GetLeft(), w.GetTop(), w.GetWidth(), w.GetHeight()}),
            (std::vector<int>{449, 211, 351, 218}));
  // Keyboard order: RichEdit1, Button2, Exit, Button5, Button1.
  std::vector<std::string> order(5);
  // Controls with a negative tab order are left out. A tab order of 5 or more makes at() throw,
  // and two controls sharing a number leave an empty name in the list, so both fail the test.
  for (const auto* control : w.Controls()) {
    if (control->GetTabOrder() >= 0) order.at(static_cast<std::size_t>(control->GetTabOrder())) = control->GetName();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"RichEdit1", "Button2", "Button4", "Button5", "Button1"}));
  EXPECT_EQ(w.Button5->GetHint(),
            "The library information will be reformatted for the PC version software.  You will be prompted for "
            "the name and destion of new library file");
  // Compared as a whole, so an option added to the dialog fails here, while the test of Generate
  // looks at the overwrite bit alone.
  EXPECT_EQ(w.SaveDialog2->Options, platform::ofEnableSizing | platform::ofOverwritePrompt);
}

}  // namespace
