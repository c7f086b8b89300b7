// The data conversion window: the user picks a destination folder and up to
// 19 report files, and Process converts them all into data files. The
// window owns the data-conversion record.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data_conv/data_conv_record.h"
#include "platform/forms/application.h"
#include "platform/forms/control.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/form.h"

namespace data_conv {

class TForm2 : public platform::forms::TForm {
 public:
  explicit TForm2(platform::forms::TApplication& Owner);

  platform::forms::TButton* Button6 = nullptr;  // Destination folder
  platform::forms::TButton* Button4 = nullptr;  // Add file
  platform::forms::TButton* Button3 = nullptr;  // Process
  platform::forms::TLabel* Label4 = nullptr;
  platform::forms::TRichEdit* RichEdit2 = nullptr;  // the destination folder
  platform::forms::TLabel* Label5 = nullptr;
  platform::forms::TRichEdit* RichEdit1 = nullptr;  // the input files
  platform::forms::TLabel* Label2 = nullptr;        // status line
  platform::forms::TButton* Button5 = nullptr;      // Clear all
  platform::forms::TButton* Button1 = nullptr;      // Exit
  // Never shown; the conversion hands its values over directly.
  platform::forms::TLabel* Label1 = nullptr;
  platform::forms::TLabel* Label3 = nullptr;
  platform::forms::TLabel* Label6 = nullptr;
  platform::forms::TLabel* Label7 = nullptr;
  platform::forms::TOpenDialog* OpenDialog1 = nullptr;  // one input file
  platform::forms::TOpenDialog* OpenDialog2 = nullptr;  // the destination folder

  DataConvRecord Record;

  void FormCreate(platform::forms::TObject* Sender);
  void Button6Click(platform::forms::TObject* Sender);
  void Button4Click(platform::forms::TObject* Sender);
  void Button3Click(platform::forms::TObject* Sender);
  void Button5Click(platform::forms::TObject* Sender);
  void Button1Click(platform::forms::TObject* Sender);
  // Closing from the title bar returns to the main menu as Exit does.
  void FormClose(platform::forms::TObject* Sender, platform::forms::TCloseAction& Action);
  // Dropped files are added one after the other as Add file adds them, and
  // the reports found in a dropped folder likewise; the first one refused
  // ends the drop.
  void FormDropFiles(platform::forms::TObject* Sender, const std::vector<std::string>& Files);

  void ClearAll();

 private:
  enum class AddResult { Added, NotGiven, Refused };
  // Add file with the name taken from `ask` (nothing: no name given).
  AddResult AddInputFile(const std::function<std::optional<std::string>()>& ask);
  void ShowMessage(const char* text);
};

}  // namespace data_conv
