// The library conversion window: the user picks a method library, and
// Generate PC Library reads it and writes the PC library under a name asked
// for in a save dialog. The window owns the library record.
#pragma once

#include "lib_conv/library_record.h"
#include "platform/forms/application.h"
#include "platform/forms/control.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/form.h"

namespace lib_conv {

class TForm3 : public platform::forms::TForm {
 public:
  explicit TForm3(platform::forms::TApplication& Owner);

  platform::forms::TButton* Button2 = nullptr;  // Input Agilent Library
  platform::forms::TLabel* Label1 = nullptr;
  platform::forms::TRichEdit* RichEdit1 = nullptr;  // the picked library
  platform::forms::TButton* Button5 = nullptr;      // Generate PC Library
  platform::forms::TButton* Button1 = nullptr;      // clear
  platform::forms::TButton* Button4 = nullptr;      // Exit
  platform::forms::TOpenDialog* OpenDialog1 = nullptr;
  // Asks for the PC library's name on Generate PC Library.
  platform::forms::TSaveDialog* SaveDialog2 = nullptr;

  LibraryRecord Record;

  void FormCreate(platform::forms::TObject* Sender);
  void Button2Click(platform::forms::TObject* Sender);
  void Button5Click(platform::forms::TObject* Sender);
  void Button1Click(platform::forms::TObject* Sender);
  void Button4Click(platform::forms::TObject* Sender);
  // Closing from the title bar returns to the main menu as Exit does.
  void FormClose(platform::forms::TObject* Sender, platform::forms::TCloseAction& Action);

  void ClearInputData();
};

}  // namespace lib_conv
