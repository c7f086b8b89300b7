// The program's three windows on the Qt backend, created as the program
// creates them, for the window tests: the same interface as the headless
// program, with clicks, drops and close requests delivered to the real
// widgets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data_conv/data_conv_window.h"
#include "lib_conv/lib_conv_window.h"
#include "platform/forms/application.h"
#include "shell/main_page.h"
#include "tests/qt/answering_backend.h"

namespace test_support {

class QtProgram {
 public:
  QtProgram();

  shell::TForm1& Menu() const { return *shell::Form1; }
  data_conv::TForm2& DataWindow() const { return *shell::Form2; }
  lib_conv::TForm3& LibraryWindow() const { return *shell::Form3; }

  // A mouse click on the button's widget.
  void Click(platform::forms::TButton* button);
  void ClickWithAnswer(platform::forms::TButton* button, std::optional<std::string> answer);
  // The files dragged onto the window and dropped there. An empty name
  // cannot travel in a drop and is left out.
  void Drop(platform::forms::TForm& form, const std::vector<std::string>& files);
  // A close request, as the title bar's close button sends it.
  void CloseFromTitleBar(platform::forms::TForm& form);

  // The names of the forms whose windows are on the screen; each must agree
  // with its form's Visible.
  std::vector<std::string> VisibleWindows() const;
  std::vector<std::string> MessageTexts() const { return ui.MessageTexts(); }
  // What the control's widget shows.
  std::string ShownText(const platform::forms::TControl* control) const;

  qt_test::AnsweringBackend ui;
  platform::forms::TApplication application{ui, "CorvaneConvert"};
};

// The tests' sample paths are taken as written, as headless: the tests
// answer the Qt backend's dialogs without showing them.
inline std::string SamplePath(const std::string& name) { return name; }
inline std::string SampleFolder(const std::string& name) { return name; }

// The window tests' program and backend in this build (window_program.h).
using WindowProgram = QtProgram;
using WindowBackend = qt_test::AnsweringBackend;

}  // namespace test_support
