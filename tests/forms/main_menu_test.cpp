// Start-up, the main menu and the switching between windows.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/program.h"
#include "tests/support/window_program.h"

namespace {

using platform::VisibilityChange;
using platform::forms::TApplication;
using test_support::WindowBackend;
using test_support::WindowProgram;

// The checks on the windows stand in the message_loop hook because it runs when start-up is done
// and the windows exist. RunProgram returns only after the hook has closed the menu.
TEST(StartUp, CreatesTheThreeWindowsInOrderAndShowsOnlyTheMenuWithOneEntry) {
  WindowBackend ui;
  TApplication application(ui, "CorvaneConvert");
  std::vector<std::string> visible_in_loop;
  ui.message_loop = [&](TApplication& app) {
    for (const auto* form : app.Forms()) {
      if (form->GetVisible()) visible_in_loop.push_back(form->GetName());
    }
    EXPECT_EQ(app.MainForm(), shell::Form1);
    EXPECT_TRUE(shell::Form1->Label1->GetVisible());
    EXPECT_TRUE(shell::Form1->Button1->GetVisible());
    EXPECT_FALSE(shell::Form1->Label2->GetVisible());
    EXPECT_FALSE(shell::Form1->Button2->GetVisible());
    // The job windows have reset themselves at creation.
    EXPECT_EQ(shell::Form2->Record.DestinationChosen, 0);
    EXPECT_EQ(shell::Form3->Record.LibrarySelected, 0);
    // Closing the main form is what asks the program to quit, counted below as one quit request.
    shell::Form1->Close();
  };

  EXPECT_EQ(shell::RunProgram(application), 0);
  EXPECT_EQ(ui.created_forms, (std::vector<std::string>{"Form1", "Form2", "Form3"}));
  EXPECT_EQ(visible_in_loop, (std::vector<std::string>{"Form1"}));
  // A single entry means that the two job windows were never shown, not even for a moment before
  // being hidden.
  EXPECT_EQ(ui.visibility_log, (std::vector<VisibilityChange>{{"Form1", true}}));
  EXPECT_EQ(ui.quit_requests, 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST(StartUp, TheApplicationFreesTheWindowsAndClearsTheirVariables) {
  {
    // The inner block ends the life of the program, and with it the application that owns the
    // windows, before the variables are looked at again.
    WindowProgram program;
    ASSERT_NE(shell::Form1, nullptr);
    ASSERT_NE(shell::Form2, nullptr);
    ASSERT_NE(shell::Form3, nullptr);
  }
  EXPECT_EQ(shell::Form1, nullptr);
  EXPECT_EQ(shell::Form2, nullptr);
  EXPECT_EQ(shell::Form3, nullptr);
}

// A failure at start-up is shown in the error box, and the program ends with
// exit code 1.
struct StartUpFailure {
  const char* name;
  // Installs the hook that fails. It has to run before RunProgram, since creation and message loop
  // both happen inside that call.
  std::function<void(WindowBackend&)> arrange;
  std::string shown_text;
};
// GoogleTest finds this overload by its name and prints the case's name with it. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const StartUpFailure& c, std::ostream* os) { *os << c.name; }

class StartUpFailures : public ::testing::TestWithParam<StartUpFailure> {};

// The failure must not leave RunProgram as an exception. It ends in exactly one box, with the
// application's title as caption, and in the exit code.
TEST_P(StartUpFailures, ShowTheErrorBoxAndEndWithOne) {
  WindowBackend ui;
  TApplication application(ui, "CorvaneConvert");
  GetParam().arrange(ui);

  EXPECT_EQ(shell::RunProgram(application), 1);
  EXPECT_EQ(ui.messages, (std::vector<platform::ShownMessage>{
                             {GetParam().shown_text, "CorvaneConvert", platform::MB_OK | platform::MB_ICONSTOP}}));
}

// Adds nothing of its own. It checks that a type derived from the platform's exception is handled
// like its base and keeps its text.
struct DerivedException : platform::forms::Exception {
  using Exception::Exception;
};

// At start-up only the platform's own exceptions have their text shown. A std::runtime_error, a
// bad_alloc or a thrown number gives the same box with an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailures,
    ::testing::Values(
        StartUpFailure{"PlatformExceptionInTheLoop",
                       [](auto& ui) { ui.message_loop = [](auto&) { throw platform::forms::Exception("disk gone"); }; },
                       "disk gone"},
        StartUpFailure{"DerivedException",
                       [](auto& ui) { ui.message_loop = [](auto&) { throw DerivedException("derived"); }; }, "derived"},
        StartUpFailure{"OtherExceptionShowsNoText",
                       [](auto& ui) { ui.message_loop = [](auto&) { throw std::runtime_error("not shown"); }; }, ""},
        StartUpFailure{"NotAnExceptionAtAll", [](auto& ui) { ui.message_loop = [](auto&) { throw 42; }; }, ""},
        StartUpFailure{"CreatingTheLastWindowFails",
                       [](auto& ui) {
                         ui.on_form_created = [](const platform::forms::TForm& form) {
                           // Form3 is created last, so two windows already exist when this failure
                           // comes, and the message loop has not been reached.
                           if (form.GetName() == "Form3") throw std::bad_alloc();
                         };
                       },
                       ""}),
    [](const auto& test) { return std::string(test.param.name); });

// Switching windows only hides and shows them, the shown one always first
// hidden.
struct Switch {
  // Also the name of the generated test, so it may hold only letters, digits and underscores and
  // must differ from the other cases.
  const char* name;
  std::function<void(WindowProgram&)> act;
  // The complete log in order. An extra change, or a show before its hide, fails the case.
  std::vector<VisibilityChange> changes;  // after the menu was first shown
  std::vector<std::string> visible;
};
void PrintTo(const Switch& c, std::ostream* os) { *os << c.name; }

class Switching : public ::testing::TestWithParam<Switch> {};

TEST_P(Switching, HidesFirstThenShows) {
  WindowProgram program;
  // Start-up has already logged that Form1 was shown. Clearing the log leaves only the changes
  // made by the case.
  program.ui.visibility_log.clear();
  GetParam().act(program);
  EXPECT_EQ(program.ui.visibility_log, GetParam().changes);
  EXPECT_EQ(program.VisibleWindows(), GetParam().visible);
  EXPECT_EQ(program.ui.created_forms.size(), 3U);  // no window created after start-up
  EXPECT_TRUE(program.ui.messages.empty());
}

// Each way to a job window and back gives the same pattern: the window left is logged as false,
// then the one entered as true. A round trip is therefore four entries and ends with only Form1
// visible.
INSTANTIATE_TEST_SUITE_P(
    Cases, Switching,
    ::testing::Values(Switch{"StartShowsTheDataWindow",
                             [](auto& p) { p.Click(p.Menu().Button1); },
                             {{"Form1", false}, {"Form2", true}},
                             {"Form2"}},
                      Switch{"HiddenStartShowsTheLibraryWindow",
                             [](auto& p) { p.Menu().Button2Click(p.Menu().Button2); },
                             {{"Form1", false}, {"Form3", true}},
                             {"Form3"}},
                      Switch{"DataExitReturnsToTheMenu",
                             [](auto& p) {
                               p.Click(p.Menu().Button1);
                               p.Click(p.DataWindow().Button1);
                             },
                             {{"Form1", false}, {"Form2", true}, {"Form2", false}, {"Form1", true}},
                             {"Form1"}},
                      Switch{"LibraryExitReturnsToTheMenu",
                             [](auto& p) {
                               p.Menu().Button2Click(p.Menu().Button2);
                               p.Click(p.LibraryWindow().Button4);
                             },
                             {{"Form1", false}, {"Form3", true}, {"Form3", false}, {"Form1", true}},
                             {"Form1"}},
                      Switch{"ClosingTheDataWindowIsExit",
                             [](auto& p) {
                               p.Click(p.Menu().Button1);
                               // Closing from the title bar must log the same four changes as the
                               // window's Exit button, so the menu comes back here too.
                               p.CloseFromTitleBar(p.DataWindow());
                             },
                             {{"Form1", false}, {"Form2", true}, {"Form2", false}, {"Form1", true}},
                             {"Form1"}},
                      Switch{"ClosingTheLibraryWindowIsExit",
                             [](auto& p) {
                               p.Menu().Button2Click(p.Menu().Button2);
                               p.CloseFromTitleBar(p.LibraryWindow());
                             },
                             {{"Form1", false}, {"Form3", true}, {"Form3", false}, {"Form1", true}},
                             {"Form1"}},
                      Switch{"StartAndExitThreeTimes",
                             [](auto& p) {
                               // Three rounds of four changes give the twelve entries below. Every
                               // round looks like the first, so nothing is left behind by the one
                               // before.
                               for (int i = 0; i < 3; ++i) {
                                 p.Click(p.Menu().Button1);
                                 p.Click(p.DataWindow().Button1);
                               }
                             },
                             {{"Form1", false},
                              {"Form2", true},
                              {"Form2", false},
                              {"Form1", true},
                              {"Form1", false},
                              {"Form2", true},
                              {"Form2", false},
                              {"Form1", true},
                              {"Form1", false},
                              {"Form2", true},
                              {"Form2", false},
                              {"Form1", true}},
                             {"Form1"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MainMenu, ClosingItEndsTheProgramWithZero) {
  WindowBackend ui;
  TApplication application(ui, "CorvaneConvert");
  // The hook plays the user: into the data window, back to the menu, then close the menu. Only the
  // last step may end the program, so one quit request is expected in all.
  ui.message_loop = [](TApplication&) {
    shell::Form1->Button1->Click();
    shell::Form2->Button1->Click();
    shell::Form1->Close();
  };
  EXPECT_EQ(shell::RunProgram(application), 0);
  EXPECT_TRUE(application.Terminated());
  EXPECT_EQ(ui.quit_requests, 1);
}

// The counterpart of closing the menu: only the main form ends the program, while a job window
// closed from its title bar leads back to the menu.
TEST(MainMenu, ClosingAJobWindowLeavesTheProgramRunning) {
  WindowProgram program;
  program.Click(program.Menu().Button1);
  program.CloseFromTitleBar(program.DataWindow());
  EXPECT_FALSE(program.application.Terminated());
  EXPECT_EQ(program.ui.quit_requests, 0);
}

TEST(MainMenu, TheSameJobWindowComesBackOnEachStart) {
  WindowProgram program;
  // The address is kept to show that each start brings back this very object and not a new window
  // of the same type.
  data_conv::TForm2* first = shell::Form2;
  for (int i = 0; i < 3; ++i) {
    program.Click(program.Menu().Button1);
    EXPECT_EQ(shell::Form2, first);
    EXPECT_TRUE(first->GetVisible());
    program.Click(first->Button1);
  }
  // Windows created anew would show up here as additional forms, even if they were hidden.
  EXPECT_EQ(program.application.Forms().size(), 3U);
}

// A failure that leaves a handler is shown by the message loop, which goes
// on.
struct HandlerFailure {
  const char* name;
  std::function<void()> fail;
  std::string shown_text;
};
void PrintTo(const HandlerFailure& c, std::ostream* os) { *os << c.name; }

class HandlerFailures : public ::testing::TestWithParam<HandlerFailure> {};

// The second click is the proof that the loop goes on: the handler runs and fails again, which
// gives a second box equal to the first, and the application is still not terminated.
TEST_P(HandlerFailures, AreShownAndTheLoopGoesOn) {
  WindowProgram program;
  // Replaces the button's own handler, so the data window is not opened. The lambda holds its own
  // copy of the function.
  program.Menu().Button1->OnClick = [fail = GetParam().fail](platform::forms::TObject*) { fail(); };
  program.Click(program.Menu().Button1);
  program.Click(program.Menu().Button1);
  const platform::ShownMessage box{GetParam().shown_text, "CorvaneConvert", platform::MB_OK | platform::MB_ICONSTOP};
  EXPECT_EQ(program.ui.messages, (std::vector<platform::ShownMessage>{box, box}));
  EXPECT_FALSE(program.application.Terminated());
}

// Here the text of a std::runtime_error is shown, unlike at start-up, where the same type gives an
// empty box. Something that is no exception has no text in either place.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandlerFailures,
    ::testing::Values(HandlerFailure{"PlatformException", [] { throw platform::forms::Exception("stop"); }, "stop"},
                      HandlerFailure{"StandardException", [] { throw std::runtime_error("broken"); }, "broken"},
                      HandlerFailure{"AnythingElse", [] { throw 7; }, ""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
