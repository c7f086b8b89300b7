/*
 * Drives the windows without a screen, sending each user action through the application's
 * Dispatch, as the message loop would, instead of calling the control directly. The constructor
 * must create the windows first, because the window accessors dereference the shell's global form
 * pointers. Those globals are shared, so two programs alive at once would not have separate
 * accessors.
 */
#include "tests/support/headless_program.h"

#include "shell/program.h"

namespace test_support {

HeadlessProgram::HeadlessProgram() {
  shell::CreateWindows(application);
  application.Run();  // shows the main menu; no loop without a screen
}

void HeadlessProgram::Click(platform::forms::TButton* button) {
  application.Dispatch([button] { button->Click(); });
}

void HeadlessProgram::ClickWithAnswer(platform::forms::TButton* button, std::optional<std::string> answer) {
  // Queued before the click because the dialog opens while the click is being handled. An empty
  // optional is queued too.
  ui.QueueDialogAnswer(std::move(answer));
  Click(button);
}

void HeadlessProgram::Drop(platform::forms::TForm& form, const std::vector<std::string>& files) {
  application.Dispatch([&] { form.DropFiles(files); });
}

void HeadlessProgram::CloseFromTitleBar(platform::forms::TForm& form) {
  application.Dispatch([&] { form.Close(); });
}

std::vector<std::string> HeadlessProgram::VisibleWindows() const {
  // The names come in the order of application.Forms(), so a test that compares the list depends
  // on that order.
  std::vector<std::string> names;
  for (const platform::forms::TForm* form : application.Forms()) {
    if (form->GetVisible()) names.push_back(form->GetName());
  }
  return names;
}

}  // namespace test_support
