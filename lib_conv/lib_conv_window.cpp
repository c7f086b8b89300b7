/*
 * Lets the user pick a method library and turns it into a PC library, with Record carrying the
 * state between button clicks. The constructor builds the controls and ties each event to a method
 * of the form. Picking a file stores its path and sets LibrarySelected to 1; generating requires
 * that flag, then reads the library into Record before writing from it. Clearing resets the flag
 * and the compound data. Exit and the title bar's close both hide the form and show the main one,
 * so the form and its Record live on.
 */
#include "lib_conv/lib_conv_window.h"

#include <optional>
#include <string>
#include <utility>

#include "common/messages.h"
#include "lib_conv/read_method_library.h"
#include "lib_conv/write_pc_library.h"
#include "platform/backend/file_error_box.h"

namespace lib_conv {

using platform::forms::TButton;
using platform::forms::TCloseAction;
using platform::forms::TLabel;
using platform::forms::TObject;
using platform::forms::TOpenDialog;
using platform::forms::TRichEdit;
using platform::forms::TSaveDialog;

namespace {

constexpr const char* kNoLibrary = "You must select library to process";

}  // namespace

TForm3::TForm3(platform::forms::TApplication& Owner) : TForm(Owner, "Form3") {
  SetCaption("Convert Agilent Library Files");
  SetBounds(449, 211, 351, 218);
  SetFont("MS Sans Serif", -11);

  // clang-format off
  Button2 = Make<TButton>("Button2", {.text = "Input Agilent Library (lib8261.ini)",
                                      .hint = "You will brownse to find lib8261.ini file in method folder e.g., "
                                              "HPchem\\1\\Methods\\All.m\\8261dir\\lib8261.ini",
                                      .show_hint = true,
                                      .left = 8, .top = 8, .width = 185, .height = 25,
                                      .tab_order = 1});
  Label1 = Make<TLabel>("Label1", {.text = "Library and path to file", .left = 8, .top = 48});
  RichEdit1 = Make<TRichEdit>("RichEdit1", {.left = 8, .top = 72, .width = 329, .height = 25, .tab_order = 0},
                              /*multi_line=*/false);
  // The tab order differs from the layout: it runs from the path box to the pick button, then
  // Exit, Generate and clear.
  Button5 = Make<TButton>("Button5", {.text = "Generate PC Library",
                                      .hint = "The library information will be reformatted for the PC version "
                                              "software.  You will be prompted for the name and destion of new "
                                              "library file",
                                      .show_hint = true,
                                      .left = 0, .top = 144, .width = 145, .height = 25,
                                      .tab_order = 3});
  Button1 = Make<TButton>("Button1", {.text = "clear",
                                      .hint = "Clears memory of input data",
                                      .show_hint = true,
                                      .left = 160, .top = 144, .width = 75, .height = 25,
                                      .tab_order = 4});
  Button4 = Make<TButton>("Button4", {.text = "Exit",
                                      .hint = "Return to main menu",
                                      .show_hint = true,
                                      .left = 248, .top = 144, .width = 75, .height = 25,
                                      .tab_order = 2});
  // clang-format on

  OpenDialog1 = MakeComponent<TOpenDialog>("OpenDialog1");
  SaveDialog2 = MakeComponent<TSaveDialog>("SaveDialog2");
  SaveDialog2->Title = kSaveDialogTitle;
  SaveDialog2->DefaultExt = kSaveDialogDefaultExt;
  SaveDialog2->Filter = kSaveDialogFilter;
  // It offers a name, so it asks before replacing a file of that name.
  SaveDialog2->Options = platform::ofEnableSizing | platform::ofOverwritePrompt;

  // The handlers capture this, so the form must stay at its address for as long as these events
  // can fire.
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  // Action is passed on by reference, so the value FormClose sets reaches the code that raised the
  // event.
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };
  Button5->OnClick = [this](TObject* Sender) { Button5Click(Sender); };
  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
  Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };
}

void TForm3::FormCreate(TObject* /*Sender*/) { ClearInputData(); }

// Empties every compound slot, the path box and the selection flag. Record.LibraryPath keeps its
// text, but with the flag at 0 Generate does not use it.
void TForm3::ClearInputData() {
  // kLibrarySlots must not exceed the size of any of the five arrays, which are indexed in step.
  for (int i = 0; i < kLibrarySlots; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    Record.CompoundNames[slot].clear();
    Record.ValuesA[slot] = 0.0F;
    Record.ValuesB[slot] = 0.0F;
    Record.ValuesC[slot] = 0.0F;
    Record.SurrogateFlags[slot] = 0;
  }
  RichEdit1->SetText("");
  Record.LibrarySelected = 0;
}

void TForm3::Button2Click(TObject* /*Sender*/) {
  // Reset before the dialog opens, so a cancel or an exception leaves nothing selected, even if a
  // library was picked earlier.
  Record.LibrarySelected = 0;
  try {
    if (OpenDialog1->Execute()) {
      // The copy may throw, the move after it does not, so LibraryPath holds either the old path
      // or the whole new one. The flag is set last, once the path is in place.
      std::string picked = OpenDialog1->FileName;
      Record.LibraryPath = std::move(picked);
      Record.LibrarySelected = 1;
    }
  } catch (...) {
    // Any exception ends here as a message box and does not leave the event handler.
    platform::ShowFileError(Application().GetBackend(), {});
  }
  // Runs after a pick, a cancel and an error alike. After a cancel the box shows the path still
  // held in the record, while the flag stays 0.
  RichEdit1->SetText(Record.LibraryPath);
}

void TForm3::Button5Click(TObject* /*Sender*/) {
  // Without a selection nothing is read or written; the user only gets the message.
  if (Record.LibrarySelected != 1) {
    Application().MessageBox(kNoLibrary, common::kMessageCaption, platform::MB_OK);
    return;
  }
  // Reading has to come first, because WritePcLibrary takes its data from the same record.
  ReadMethodLibrary(Record, Application().GetBackend());
  WritePcLibrary(
      Record,
      [this](const std::string& preset) -> std::optional<std::string> {
        // The suggested name is put into the dialog before it opens, and the user may change it.
        // An empty optional tells WritePcLibrary that the dialog was cancelled.
        SaveDialog2->FileName = preset;
        if (!SaveDialog2->Execute()) return std::nullopt;
        return SaveDialog2->FileName;
      },
      Application().GetBackend());
}

void TForm3::Button1Click(TObject* /*Sender*/) {
  Record.LibrarySelected = 0;
  ClearInputData();
}

void TForm3::Button4Click(TObject* /*Sender*/) {
  // Hiding does not destroy the form, so a picked library is still selected when the window is
  // shown again.
  SetVisible(false);
  Application().MainForm()->SetVisible(true);  // the main menu
}

void TForm3::FormClose(TObject* Sender, TCloseAction& Action) {
  Button4Click(Sender);
  // caNone tells the forms library to take no close action of its own, since Button4Click has
  // already hidden the form.
  Action = TCloseAction::caNone;
}

}  // namespace lib_conv
