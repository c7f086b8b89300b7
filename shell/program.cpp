/*
 * Creates the windows, runs the application and turns the outcome into an exit code; a failure in
 * either step is caught in RunProgram and shown.
 */
#include "shell/program.h"

#include "data_conv/data_conv_window.h"
#include "lib_conv/lib_conv_window.h"
#include "shell/main_page.h"

namespace shell {

using platform::forms::Exception;

void CreateWindows(platform::forms::TApplication& Application) {
  Application.Initialize();
  // The menu's handlers use Form2 and Form3, so all three are created before Run.
  Application.CreateForm(Form1);
  Application.CreateForm(Form2);
  Application.CreateForm(Form3);
}

int RunProgram(platform::forms::TApplication& Application) {
  try {
    CreateWindows(Application);
    Application.Run();
  } catch (const Exception& exception) {
    Application.ShowException(exception);
    return 1;
  } catch (...) {
    Application.ShowException(Exception(""));
    return 1;
  }
  return 0;
}

}  // namespace shell
