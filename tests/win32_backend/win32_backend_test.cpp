// What only the real windows show: geometry with the frame, the font, bold
// buttons, hints as tooltips, the Tab order, hidden controls, where drops are
// taken, the boxes' buttons and icon, and the filters of the file dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/native_path.h"
#include "platform/win32/file_dialog.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/win32_backend/win32_program.h"
#include "platform/win32/windows_api.h"

#include <commctrl.h>

namespace {

using test_support::Win32Program;

RECT Bounds(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// The control's place in its window's client area.
RECT Place(HWND control) {
  RECT r = Bounds(control);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string FaceOf(HWND window) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  LOGFONTW description{};
  GetObjectW(font, sizeof description, &description);
  return common::Narrow(description.lfFaceName) + (description.lfWeight >= FW_BOLD ? " bold" : "") + " " +
         std::to_string(description.lfHeight);
}

std::string HintOf(HWND tooltips, HWND form, HWND control) {
  wchar_t text[512] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = form;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text;
  if (!SendMessageW(tooltips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) return "(no hint)";
  SendMessageW(tooltips, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
  return common::Narrow(text);
}

TEST(Win32Windows, FollowTheFormDescriptions) {
  Win32Program p;
  const struct {
    const platform::forms::TForm* form;
    const char* caption;
    RECT bounds;
  } forms[] = {{&p.Menu(), "Converting Agilent Corvane to Corvane4", {327, 237, 327 + 477, 237 + 145}},
               {&p.DataWindow(), "Convert Agilent Data Files (3/9/06)", {430, 139, 430 + 503, 139 + 446}},
               {&p.LibraryWindow(), "Convert Agilent Library Files", {449, 211, 449 + 351, 211 + 218}}};
  for (const auto& expected : forms) {
    HWND window = p.ui.WindowOf(*expected.form);
    wchar_t caption[128] = {};
    GetWindowTextW(window, caption, 128);
    EXPECT_EQ(common::Narrow(caption), expected.caption);
    const RECT bounds = Bounds(window);  // the frame included
    EXPECT_EQ((std::vector<long>{bounds.left, bounds.top, bounds.right, bounds.bottom}),
              (std::vector<long>{expected.bounds.left, expected.bounds.top, expected.bounds.right,
                                 expected.bounds.bottom}))
        << expected.caption;
  }

  const data_conv::TForm2& w = p.DataWindow();
  const RECT destination = Place(p.ui.HandleOf(*w.Button6));
  EXPECT_EQ((std::vector<long>{destination.left, destination.top, destination.right - destination.left,
                               destination.bottom - destination.top}),
            (std::vector<long>{32, 32, 113, 25}));
  const RECT list = Place(p.ui.HandleOf(*w.RichEdit1));
  EXPECT_EQ((std::vector<long>{list.left, list.top, list.right - list.left, list.bottom - list.top}),
            (std::vector<long>{32, 128, 409, 249}));
  EXPECT_EQ(GetWindowLongW(p.ui.HandleOf(*w.RichEdit1), GWL_STYLE) & ES_MULTILINE, ES_MULTILINE);
  EXPECT_EQ(GetWindowLongW(p.ui.HandleOf(*w.RichEdit2), GWL_STYLE) & ES_MULTILINE, 0);

  // MS Sans Serif at -11 pixels; every button but Exit in bold.
  EXPECT_EQ(FaceOf(p.ui.HandleOf(*w.Button6)), "MS Sans Serif bold -11");
  EXPECT_EQ(FaceOf(p.ui.HandleOf(*w.Button1)), "MS Sans Serif -11");
  EXPECT_EQ(FaceOf(p.ui.HandleOf(*w.Label4)), "MS Sans Serif -11");

  // The scratch labels and the menu's hidden entry are not on the screen.
  for (const auto* hidden : {w.Label1, w.Label3, w.Label6, w.Label7}) {
    EXPECT_FALSE(IsWindowVisible(p.ui.HandleOf(*hidden)));
  }
  EXPECT_FALSE(IsWindowVisible(p.ui.HandleOf(*p.Menu().Label2)));
  EXPECT_FALSE(IsWindowVisible(p.ui.HandleOf(*p.Menu().Button2)));
  EXPECT_TRUE(IsWindowVisible(p.ui.HandleOf(*p.Menu().Label1)));

  // The menu's line ends before its Start button in the form's font.
  EXPECT_LT(Place(p.ui.HandleOf(*p.Menu().Label1)).right, Place(p.ui.HandleOf(*p.Menu().Button1)).left);
}

TEST(Win32Windows, HintsAreTooltipsOfTheirControls) {
  Win32Program p;
  const data_conv::TForm2& w = p.DataWindow();
  HWND tips = p.ui.TooltipsOf(w);
  HWND form = p.ui.WindowOf(w);
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(HintOf(tips, form, p.ui.HandleOf(*w.Button6)), "browse to folder to put processed files");
  EXPECT_EQ(HintOf(tips, form, p.ui.HandleOf(*w.Button5)), "Clears files and destination");
  EXPECT_EQ(HintOf(tips, form, p.ui.HandleOf(*w.Button1)), "(no hint)");
  const lib_conv::TForm3& l = p.LibraryWindow();
  EXPECT_EQ(HintOf(p.ui.TooltipsOf(l), p.ui.WindowOf(l), p.ui.HandleOf(*l.Button5)),
            "The library information will be reformatted for the PC version software.  You will be prompted for "
            "the name and destion of new library file");
}

TEST(Win32Windows, TheTabKeyFollowsTheTabOrder) {
  Win32Program p;
  p.Click(p.Menu().Button1);
  const data_conv::TForm2& w = p.DataWindow();
  HWND form = p.ui.WindowOf(w);
  const std::vector<const platform::forms::TControl*> order = {w.Button3, w.Button4,   w.RichEdit1, w.Button5,
                                                               w.Button6, w.RichEdit2, w.Button1};
  EXPECT_EQ(GetFocus(), p.ui.HandleOf(*order[0]));  // the first one has the focus when the window shows
  for (std::size_t i = 1; i <= order.size(); ++i) {
    HWND next = GetNextDlgTabItem(form, p.ui.HandleOf(*order[i - 1]), FALSE);
    EXPECT_EQ(next, p.ui.HandleOf(*order[i % order.size()])) << order[i - 1]->GetName();
  }
  // Tab leaves the list of input files too.
  HWND list = p.ui.HandleOf(*w.RichEdit1);
  MSG tab{list, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_EQ(SendMessageW(list, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)) & DLGC_WANTALLKEYS, 0);
}

TEST(Win32Windows, OnlyTheDataWindowTakesDropsAndItTakesThemWhole) {
  Win32Program p;
  EXPECT_NE(GetWindowLongW(p.ui.WindowOf(p.DataWindow()), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  EXPECT_EQ(GetWindowLongW(p.ui.WindowOf(p.Menu()), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  EXPECT_EQ(GetWindowLongW(p.ui.WindowOf(p.LibraryWindow()), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  // No control takes a drop itself, so the system hands a drop on either
  // box to the window.
  for (const auto* control : p.DataWindow().Controls()) {
    EXPECT_EQ(GetWindowLongW(p.ui.HandleOf(*control), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0) << control->GetName();
  }
}

TEST(Win32Windows, BoxesShowTheirButtonsAndOnlyTheErrorBoxAnIcon) {
  Win32Program p;
  p.application.MessageBox("File:\nC:\\a&b.txt\nnot valid", "Message", platform::win32::kOkCancel);
  p.application.MessageBox("only OK", "Message", 0);
  p.application.ShowException(platform::forms::Exception("stop"));
  EXPECT_EQ(p.ui.messages,
            (std::vector<platform::ShownMessage>{{"File:\nC:\\a&b.txt\nnot valid", "Message", MB_OKCANCEL},
                                                 {"only OK", "Message", MB_OK},
                                                 {"stop", "CorvaneConvert", MB_OK | MB_ICONSTOP}}));
}

// Only with ofOverwritePrompt does the save dialog ask before an existing file
// is replaced; the question is answered Yes.
TEST(Win32Windows, TheSaveDialogAsksBeforeReplacingOnlyWhenTold) {
  Win32Program p;
  test_support::TempDir dir;
  const std::string existing = dir.File("All.txt");
  test_support::WriteBytes(existing, "old");
  for (const int options : {platform::ofOverwritePrompt, 0}) {
    p.ui.prompts.clear();
    p.ui.QueueDialogAnswer(existing);
    const auto answer = p.ui.RunFileDialog({.kind = platform::FileDialogRequest::Kind::Save,
                                            .title = "Save As",
                                            .filter = "Library Files (*.txt)|*.txt|All Files (*.*)|*.*",
                                            .file_name = existing,
                                            .default_ext = "txt",
                                            .options = options});
    EXPECT_EQ(answer, existing);
    EXPECT_EQ(p.ui.prompts.size(), options == 0 ? 0U : 1U) << options;
  }
}

// A wide text with the NULs it holds, less the literal's own.
template <std::size_t N>
std::wstring WithNuls(const wchar_t (&text)[N]) {
  return std::wstring(text, N - 1);
}

TEST(Win32Windows, FilterListsPairLabelsWithPatterns) {
  using platform::win32::FilterList;
  EXPECT_EQ(FilterList(""), L"");
  EXPECT_EQ(FilterList("Library Files (*.txt)|*.txt|All Files (*.*)|*.*"),
            WithNuls(L"Library Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0\0"));
  EXPECT_EQ(FilterList("select no file and hit \"Open\""), WithNuls(L"select no file and hit \"Open\"\0*.*\0\0"));
}

}  // namespace
