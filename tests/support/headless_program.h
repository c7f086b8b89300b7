// The program's three windows on the headless backend, created as the
// program creates them, for tests of the window logic.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data_conv/data_conv_window.h"
#include "lib_conv/lib_conv_window.h"
#include "platform/forms/application.h"
#include "platform/headless/headless_backend.h"
#include "shell/main_page.h"

namespace test_support {

class HeadlessProgram {
 public:
  // Creates the windows and shows the main menu, as start-up does before
  // the message loop.
  HeadlessProgram();

  shell::TForm1& Menu() const { return *shell::Form1; }
  data_conv::TForm2& DataWindow() const { return *shell::Form2; }
  lib_conv::TForm3& LibraryWindow() const { return *shell::Form3; }

  // A click as the message loop delivers it: a failure is shown in the
  // error box and the program goes on.
  void Click(platform::forms::TButton* button);

  // Queues the answer of the next dialog, then clicks.
  void ClickWithAnswer(platform::forms::TButton* button, std::optional<std::string> answer);

  // Files dropped onto the window, and a close request from its title bar,
  // as the message loop delivers them.
  void Drop(platform::forms::TForm& form, const std::vector<std::string>& files);
  void CloseFromTitleBar(platform::forms::TForm& form);

  // The names of the visible windows.
  std::vector<std::string> VisibleWindows() const;

  // The texts of the boxes shown so far, in order.
  std::vector<std::string> MessageTexts() const { return ui.MessageTexts(); }

  // What a control shows: without a screen, its text.
  std::string ShownText(const platform::forms::TControl* control) const { return control->GetText(); }

  platform::HeadlessBackend ui;
  platform::forms::TApplication application{ui, "CorvaneConvert"};
};

// The window tests' program and backend where no windowing backend is
// named (window_program.h). The tests' sample paths ("/out",
// "/runs/A.D/epatemp.txt") are taken as written; on the Win32 backend they
// are Windows paths under a scratch folder, since the real dialogs take no
// other, and SampleFolder also makes the folder, as the folder picker takes
// only an existing one.
using WindowProgram = HeadlessProgram;
using WindowBackend = platform::HeadlessBackend;
inline std::string SamplePath(const std::string& name) { return name; }
inline std::string SampleFolder(const std::string& name) { return name; }

}  // namespace test_support
