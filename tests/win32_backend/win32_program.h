// The program's three windows on the Win32 backend, created as the program
// creates them, for the window tests: the same interface as the headless
// program, with clicks, drops and close requests sent as window messages to
// the real windows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data_conv/data_conv_window.h"
#include "lib_conv/lib_conv_window.h"
#include "platform/forms/application.h"
#include "shell/main_page.h"
#include "tests/win32_backend/answering_backend.h"

namespace test_support {

class Win32Program {
 public:
  Win32Program();

  shell::TForm1& Menu() const { return *shell::Form1; }
  data_conv::TForm2& DataWindow() const { return *shell::Form2; }
  lib_conv::TForm3& LibraryWindow() const { return *shell::Form3; }

  // BM_CLICK to the button's window: the click comes back through
  // WM_COMMAND and the message loop's dispatch.
  void Click(platform::forms::TButton* button);
  void ClickWithAnswer(platform::forms::TButton* button, std::optional<std::string> answer);
  // WM_DROPFILES with the files, as the system sends it for a drop anywhere
  // on the window. An empty name cannot travel in a drop and is left out.
  void Drop(platform::forms::TForm& form, const std::vector<std::string>& files);
  // The title bar's close button: WM_SYSCOMMAND SC_CLOSE.
  void CloseFromTitleBar(platform::forms::TForm& form);

  // The names of the forms whose windows are on the screen; each must agree
  // with its form's Visible.
  std::vector<std::string> VisibleWindows() const;
  std::vector<std::string> MessageTexts() const { return ui.MessageTexts(); }
  // What the control's window shows (line feeds for CR LF).
  std::string ShownText(const platform::forms::TControl* control) const;

  win32_test::AnsweringBackend ui;
  platform::forms::TApplication application{ui, "CorvaneConvert"};
};

// Windows paths for the tests' sample names; see window_program.h.
std::string SamplePath(const std::string& name);
std::string SampleFolder(const std::string& name);

// The window tests' program and backend in this build (window_program.h).
using WindowProgram = Win32Program;
using WindowBackend = win32_test::AnsweringBackend;

}  // namespace test_support
