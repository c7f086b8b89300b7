/*
 * Runs the data conversion window, from gathering report paths to starting their conversion.
 * Button and drop events all work on one shared Record, and the edit boxes merely mirror what it
 * holds. A destination must be picked first, because AddInputFile refuses files until
 * DestinationChosen is set. Accepted paths fill InputFiles from slot 1 up to FileCount, whether
 * they come from the dialog or from a drop. Process then walks those slots in order and hands each
 * path to ConvertReportFile, while ClearAll returns the window to its starting state.
 */
#include "data_conv/data_conv_window.h"

#include <cstddef>
#include <filesystem>
#include <system_error>
#include <string_view>

#include "common/messages.h"
#include "common/files/native_path.h"
#include "common/text.h"
#include "data_conv/convert_report_file.h"
#include "data_conv/find_reports.h"
#include "platform/backend/file_error_box.h"

namespace data_conv {

using platform::forms::TButton;
using platform::forms::TCloseAction;
using platform::forms::TLabel;
using platform::forms::TObject;
using platform::forms::TOpenDialog;
using platform::forms::TRichEdit;

namespace {

constexpr const char* kNoDestination = "You must select destination folder first";
constexpr const char* kTooManyFiles = "There are too many data files and another entry can not be processed";
constexpr const char* kProcessingComplete = "Processing Complete";

// The folder dialog answers with the folder followed by this preset name.
constexpr std::string_view kFolderPresetName = "Destination folder";

}  // namespace

TForm2::TForm2(platform::forms::TApplication& Owner) : TForm(Owner, "Form2") {
  SetCaption("Convert Agilent Data Files (3/9/06)");
  SetBounds(430, 139, 503, 446);
  SetFont("MS Sans Serif", -11);

  // clang-format off
  Button6 = Make<TButton>("Button6", {.text = "Destination folder",
                                      .hint = "browse to folder to put processed files",
                                      .show_hint = true,
                                      .left = 32, .top = 32, .width = 113, .height = 25,
                                      .tab_order = 4, .bold = true});
  Button4 = Make<TButton>("Button4", {.text = "Add file",
                                      .hint = "add up to 19 epatemp.txt files for processing",
                                      .show_hint = true,
                                      .left = 200, .top = 32, .width = 75, .height = 25,
                                      .tab_order = 1, .bold = true});
  Button3 = Make<TButton>("Button3", {.text = "Process",
                                      .hint = "convert files for method 8261 use",
                                      .show_hint = true,
                                      .left = 320, .top = 32, .width = 75, .height = 25,
                                      .tab_order = 0, .bold = true});
  Label4 = Make<TLabel>("Label4", {.text = "Destination for output files", .left = 32, .top = 64});
  RichEdit2 = Make<TRichEdit>("RichEdit2", {.left = 32, .top = 80, .width = 409, .height = 25, .tab_order = 5},
                              /*multi_line=*/false);
  Label5 = Make<TLabel>("Label5", {.text = "list of input files", .left = 32, .top = 112});
  RichEdit1 = Make<TRichEdit>("RichEdit1", {.left = 32, .top = 128, .width = 409, .height = 249, .tab_order = 2},
                              /*multi_line=*/true);
  Label2 = Make<TLabel>("Label2", {.left = 32, .top = 392});
  Button5 = Make<TButton>("Button5", {.text = "Clear all",
                                      .hint = "Clears files and destination",
                                      .show_hint = true,
                                      .left = 208, .top = 384, .width = 75, .height = 25,
                                      .tab_order = 3, .bold = true});
  Button1 = Make<TButton>("Button1", {.text = "Exit",
                                      .left = 328, .top = 384, .width = 75, .height = 25,
                                      .tab_order = 6});
  Label1 = Make<TLabel>("Label1", {.visible = false});
  Label3 = Make<TLabel>("Label3", {.visible = false});
  Label6 = Make<TLabel>("Label6", {.visible = false});
  Label7 = Make<TLabel>("Label7", {.visible = false});
  // clang-format on

  OpenDialog1 = MakeComponent<TOpenDialog>("OpenDialog1");
  OpenDialog2 = MakeComponent<TOpenDialog>("OpenDialog2");
  // Button6Click cuts exactly this text off the end of the answer, so the preset and the cut must
  // keep using the same constant.
  OpenDialog2->FileName = std::string(kFolderPresetName);
  OpenDialog2->Filter = "select no file and hit \"Open\"";
  OpenDialog2->Options = platform::ofPickFolder;

  // The handlers are attached once the controls exist, since FormCreate goes straight to ClearAll,
  // which writes to RichEdit1, RichEdit2 and Label2.
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnDropFiles = [this](TObject* Sender, const std::vector<std::string>& Files) { FormDropFiles(Sender, Files); };
  Button6->OnClick = [this](TObject* Sender) { Button6Click(Sender); };
  Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };
  Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };
  Button5->OnClick = [this](TObject* Sender) { Button5Click(Sender); };
  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
}

void TForm2::FormCreate(TObject* /*Sender*/) { ClearAll(); }

// Brings the window back to no files and no destination. DestinationFolder keeps its old text, so
// DestinationChosen is what tells whether a folder counts as picked.
void TForm2::ClearAll() {
  Record.FileCount = 0;
  Record.FileListText.clear();
  RichEdit1->SetText("");
  RichEdit2->SetText("");
  Record.DestinationChosen = 0;
  Label2->SetText("");
  for (auto& line : Record.ResultLines) line.clear();
  // The slots have to be emptied, not just FileCount reset: AddInputFile takes a non-empty slot as
  // a given name, so a leftover path would be added when the user cancels the dialog.
  for (auto& file : Record.InputFiles) file.clear();
}

// The record changes only after the dialog has answered and the name is cut, so a cancelled or
// failed dialog keeps the earlier destination. Files already in the list stay there when the
// folder is changed.
void TForm2::Button6Click(TObject* /*Sender*/) {
  std::string folder;
  try {
    if (!OpenDialog2->Execute()) return;
    // The answer less the length of the preset name, whatever it ends in;
    // a shorter answer is taken whole.
    folder = OpenDialog2->FileName;
    const auto length = static_cast<long long>(folder.size());
    const auto cut = static_cast<long long>(kFolderPresetName.size());
    // Positions count from 1. For "C:\Out\Destination folder" the length is 25 and the preset 18,
    // so 18 characters go from position 8 and "C:\Out\" remains, with the closing separator that
    // DestinationFolder needs.
    common::Delete(folder, length - cut + 1, cut);
  } catch (...) {
    platform::ShowFileError(Application().GetBackend(), {});
    return;
  }
  Record.DestinationFolder = std::move(folder);
  RichEdit2->SetText(Record.DestinationFolder);
  Record.DestinationChosen = 1;
}

void TForm2::Button4Click(TObject* /*Sender*/) {
  AddInputFile([this]() -> std::optional<std::string> {
    if (!OpenDialog1->Execute()) return std::nullopt;
    return OpenDialog1->FileName;
  });
}

void TForm2::FormDropFiles(TObject* /*Sender*/, const std::vector<std::string>& Files) {
  // Each file as Add file adds it; a folder gives the reports in it, as the
  // batch command finds them. The first one refused ends the drop.
  auto add = [this](const std::string& file) {
    // Only Refused ends the drop; an entry that came to NotGiven is passed over and the next one
    // is tried.
    return AddInputFile([&file]() -> std::optional<std::string> { return file; }) != AddResult::Refused;
  };
  // A folder that cannot be read is reported in a box, and the search goes on with the rest.
  auto unreadable = [this](const std::string& folder, const std::string& reason) {
    Application().GetBackend().FileErrorBox(folder, reason);
  };
  for (const std::string& file : Files) {
    if (!ForEachReport(file, add, unreadable)) return;
  }
}

// The count is raised first so that it is the number of the slot to fill; each way out that adds
// nothing has to lower it again. Both checks come before `ask`, so no file dialog opens when the
// file would be refused. The same path may be added twice, as nothing compares it with the earlier
// slots.
TForm2::AddResult TForm2::AddInputFile(const std::function<std::optional<std::string>()>& ask) {
  ++Record.FileCount;
  if (Record.DestinationChosen == 0) {
    ShowMessage(kNoDestination);
    Record.FileCount = 0;
    return AddResult::Refused;
  }
  // With 19 files listed the count is now 20, which is past the last slot, so it goes back to 19
  // and the list stays as it was.
  if (Record.FileCount > kMaxInputFiles) {
    ShowMessage(kTooManyFiles);
    --Record.FileCount;
    return AddResult::Refused;
  }
  std::string& slot = Record.InputFiles[static_cast<std::size_t>(Record.FileCount)];
  try {
    if (std::optional<std::string> picked = ask()) slot = std::move(*picked);
  } catch (...) {
    platform::ShowFileError(Application().GetBackend(), {});
  }
  // Slots above the old count are empty, so an empty slot here means that the dialog was
  // cancelled, that `ask` threw or that the name given was empty.
  if (slot.empty()) {
    --Record.FileCount;
    return AddResult::NotGiven;
  }
  Record.FileListText += slot;
  Record.FileListText += '\n';
  RichEdit1->SetText(Record.FileListText);
  return AddResult::Added;
}

// Converts the listed files in order. The list is kept afterwards, so pressing Process again
// converts the same files once more; with no files the loop is skipped and only the status text
// appears.
void TForm2::Button3Click(TObject* /*Sender*/) {
  platform::forms::TScreen& screen = Application().Screen();
  const int saved_cursor = screen.GetCursor();
  screen.SetCursor(platform::crHourGlass);
  try {
    for (std::int32_t i = 1; i <= Record.FileCount; ++i) {
      // Must be set before the call, because the converter names the data file after
      // InputFiles[CurrentFile].
      Record.CurrentFile = i;
      const std::string path = Record.InputFiles[static_cast<std::size_t>(i)];
      ConvertReportFile(Record, path, Application().GetBackend());
    }
  } catch (...) {
    // The cursor is put back on this path too, or the hourglass would stay after an exception; the
    // status line is then left unchanged.
    screen.SetCursor(saved_cursor);
    throw;
  }
  screen.SetCursor(saved_cursor);
  Label2->SetText(kProcessingComplete);
}

void TForm2::Button5Click(TObject* /*Sender*/) { ClearAll(); }

void TForm2::Button1Click(TObject* /*Sender*/) {
  // Clearing before hiding means the window is empty when it is next shown, since the form object
  // and its Record live on.
  ClearAll();
  SetVisible(false);
  Application().MainForm()->SetVisible(true);  // the main menu
}

void TForm2::FormClose(TObject* Sender, TCloseAction& Action) {
  Button1Click(Sender);
  // Button1Click has already hidden the form, so the close itself must do nothing further.
  Action = TCloseAction::caNone;
}

void TForm2::ShowMessage(const char* text) { Application().MessageBox(text, common::kMessageCaption, platform::MB_OK); }

}  // namespace data_conv
