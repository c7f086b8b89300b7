// What only the real windows show: geometry with the frame, the font, bold
// buttons, hints as tooltips, the Tab order, hidden controls, where drops are
// taken, the boxes' buttons and icon, and the filters of the file dialogs.
// Pixels are those of 96 dpi, scaled to the screen's dpi: the tests also run
// at 144 dpi (CORVANE_TEST_DPI says which dpi the screen must have).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/files/native_path.h"
#include "platform/win32/file_dialog.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/win32_backend/win32_program.h"
#include "platform/win32/window_placement.h"
#include "platform/win32/windows_api.h"

#include <commctrl.h>

namespace {

using test_support::Win32Program;

int ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// Pixels at 96 dpi as the windows have them on this screen.
int Scaled(int pixels) { return MulDiv(pixels, ScreenDpi(), 96); }

std::vector<long> Corners(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

RECT Bounds(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

RECT WorkArea(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcWork;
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

TEST(Win32Windows, RunAtTheDpiAsked) {
  if (const char* dpi = std::getenv("CORVANE_TEST_DPI")) {
    EXPECT_EQ(ScreenDpi(), std::atoi(dpi));
  }
}

// Each window as its form describes it, scaled; one that would not fit is
// moved, no further than it must, into the work area, keeping its size.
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
    const RECT& form = expected.bounds;
    const LONG width = Scaled(form.right - form.left);
    const LONG height = Scaled(form.bottom - form.top);
    const RECT work = WorkArea(window);
    const LONG left = Scaled(form.left) - std::max(0L, Scaled(form.left) + width - work.right);
    const LONG top = Scaled(form.top) - std::max(0L, Scaled(form.top) + height - work.bottom);
    EXPECT_EQ(Corners(Bounds(window)), Corners({left, top, left + width, top + height})) << expected.caption;
  }

  const data_conv::TForm2& w = p.DataWindow();
  const RECT destination = Place(p.ui.HandleOf(*w.Button6));
  EXPECT_EQ((std::vector<long>{destination.left, destination.top, destination.right - destination.left,
                               destination.bottom - destination.top}),
            (std::vector<long>{Scaled(32), Scaled(32), Scaled(113), Scaled(25)}));
  const RECT list = Place(p.ui.HandleOf(*w.RichEdit1));
  EXPECT_EQ((std::vector<long>{list.left, list.top, list.right - list.left, list.bottom - list.top}),
            (std::vector<long>{Scaled(32), Scaled(128), Scaled(409), Scaled(249)}));
  EXPECT_EQ(GetWindowLongW(p.ui.HandleOf(*w.RichEdit1), GWL_STYLE) & ES_MULTILINE, ES_MULTILINE);
  EXPECT_EQ(GetWindowLongW(p.ui.HandleOf(*w.RichEdit2), GWL_STYLE) & ES_MULTILINE, 0);

  // MS Sans Serif at -11 pixels; every button but Exit in bold.
  const std::string height = " " + std::to_string(Scaled(-11));
  EXPECT_EQ(FaceOf(p.ui.HandleOf(*w.Button6)), "MS Sans Serif bold" + height);
  EXPECT_EQ(FaceOf(p.ui.HandleOf(*w.Button1)), "MS Sans Serif" + height);
  EXPECT_EQ(FaceOf(p.ui.HandleOf(*w.Label4)), "MS Sans Serif" + height);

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

// The dark pixels of `text` drawn in `font`.
int Ink(HFONT font, const std::wstring& text) {
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HGDIOBJ previous_font = SelectObject(memory, font);
  SIZE extent{};
  GetTextExtentPoint32W(memory, text.c_str(), static_cast<int>(text.size()), &extent);
  const int width = extent.cx + 8;
  const int height = extent.cy + 8;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  int ink = 0;
  if (bitmap != nullptr && bits != nullptr) {
    const HGDIOBJ previous_bitmap = SelectObject(memory, bitmap);
    PatBlt(memory, 0, 0, width, height, WHITENESS);
    SetTextColor(memory, RGB(0, 0, 0));
    SetBkMode(memory, TRANSPARENT);
    TextOutW(memory, 4, 4, text.c_str(), static_cast<int>(text.size()));
    GdiFlush();
    const auto* pixel = static_cast<const unsigned int*>(bits);
    for (int i = 0; i < width * height; ++i) ink += (pixel[i] & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    SelectObject(memory, previous_bitmap);
    DeleteObject(bitmap);
  }
  SelectObject(memory, previous_font);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ink;
}

// The weight of the font that the system really uses for `font`.
LONG RealizedWeight(HFONT font) {
  const HDC screen = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  return metrics.tmWeight;
}

// Bold as drawn, not only as asked for: a face may come without a bold
// that the system can draw at that size, and then draws the caption as
// heavy as the regular weight does.
TEST(Win32Windows, TheBoldButtonsAreDrawnBold) {
  Win32Program p;
  const data_conv::TForm2& w = p.DataWindow();
  const auto font_of = [&p](const platform::forms::TControl* control) {
    return reinterpret_cast<HFONT>(SendMessageW(p.ui.HandleOf(*control), WM_GETFONT, 0, 0));
  };
  EXPECT_LT(RealizedWeight(font_of(w.Button1)), FW_BOLD);
  for (const platform::forms::TButton* button : {w.Button6, w.Button4, w.Button3, w.Button5}) {
    ASSERT_TRUE(button->GetBold()) << button->GetName();
    const HFONT bold = font_of(button);
    LOGFONTW description{};
    GetObjectW(bold, sizeof description, &description);
    description.lfWeight = FW_NORMAL;
    const HFONT regular = CreateFontIndirectW(&description);
    const std::wstring caption = common::Widen(button->GetText());
    EXPECT_GE(RealizedWeight(bold), FW_BOLD) << button->GetText();
    const int bold_ink = Ink(bold, caption);
    const int regular_ink = Ink(regular, caption);
    EXPECT_GT(bold_ink * 4, regular_ink * 5) << button->GetText() << ": " << bold_ink << " dark pixels in bold, "
                                             << regular_ink << " in regular";
    DeleteObject(regular);
  }
}

TEST(Win32Windows, AWindowIsMovedIntoTheAreaNoFurtherThanItMust) {
  using platform::win32::MovedInto;
  const RECT area{0, 0, 1280, 994};
  const RECT second_monitor{1280, -200, 2560, 824};
  const struct {
    RECT bounds;
    RECT area;
    RECT expected;
  } cases[] = {
      {{645, 209, 1400, 878}, area, {525, 209, 1280, 878}},               // past the right edge
      {{100, 500, 855, 1169}, area, {100, 325, 855, 994}},                // past the bottom
      {{-50, -20, 705, 649}, area, {0, 0, 755, 669}},                     // past the left and top
      {{10, 10, 1500, 1100}, area, {0, 0, 1490, 1090}},                   // larger: the title bar stays on it
      {{327, 237, 804, 382}, area, {327, 237, 804, 382}},                 // inside: where it is
      {{2000, -300, 2755, 369}, second_monitor, {1805, -200, 2560, 469}}, // a second monitor, higher up
  };
  for (const auto& run : cases) {
    EXPECT_EQ(Corners(MovedInto(run.bounds, run.area)), Corners(run.expected))
        << run.bounds.left << "," << run.bounds.top;
  }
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
