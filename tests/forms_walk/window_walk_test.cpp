// Seeded random walks over the handlers of both job windows on the headless
// backend, with dialogs confirmed or cancelled at random. After every step
// the record's invariants must hold and the window must be in the state its
// state table gives. A failure names the seed; CORVANE_WALK_SEED replays it
// and CORVANE_WALK_STEPS sets the walk's length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/messages.h"
#include "data_conv/data_conv_record.h"
#include "tests/data_conv/report_builder.h"
#include "tests/lib_conv/method_library_text.h"
#include "tests/support/files.h"
#include "data_conv/find_reports.h"
#include "tests/support/headless_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::HeadlessProgram;

// An unset or empty variable gives the fallback. Text that does not begin with a number is read as
// 0, which for the step count means a walk without steps.
unsigned long EnvNumber(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoul(text, nullptr, 10);
}

// The seed and length of a walk, and what it did last, for the failure text.
class Walk {
 public:
  // Without the variables every run uses the same seed and so takes the same walk. random_ is
  // seeded from seed_, so seed_ has to be declared before it. The standard leaves the
  // distribution's method open, so a seed repeats a walk only with the same standard library.
  explicit Walk(unsigned long default_steps)
      : seed_(EnvNumber("CORVANE_WALK_SEED", 8261)), steps_(EnvNumber("CORVANE_WALK_STEPS", default_steps)),
        random_(static_cast<std::mt19937::result_type>(seed_)) {}

  unsigned long Steps() const { return steps_; }
  // Gives an index from 0 to count - 1. The count must be at least 1, since 0 - 1 would wrap round
  // to the largest size_t.
  std::size_t Pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }
  // Pick(100) gives 0 to 99, so a percent of 25 is met by 0 to 24, 25 values out of 100.
  bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }
  // One of the actions, each as often as its weight says.
  template <typename Action, std::size_t N>
  Action Weighted(const std::pair<Action, int> (&weights)[N]) {
    int total = 0;
    for (const auto& entry : weights) total += entry.second;
    // The roll falls into one of the stretches that the weights lay end to end. With kDataActions,
    // whose total is 20, a roll of 5 is not below 3, becomes 5 - 3 = 2, is below 8 and gives Add.
    int roll = static_cast<int>(Pick(static_cast<std::size_t>(total)));
    for (const auto& entry : weights) {
      if (roll < entry.second) return entry.first;
      roll -= entry.second;
    }
    // Not reached while the weights are positive, as the roll is below their sum. The function
    // still has to return something here.
    return weights[N - 1].first;
  }

  void Did(unsigned long step, const std::string& what) {
    recent_.push_back(std::to_string(step) + ": " + what);
    // Only the last 12 steps are kept, so the failure text stays short however long the walk is.
    if (recent_.size() > 12) recent_.pop_front();
  }
  std::string Replay() const {
    std::string text = "seed " + std::to_string(seed_) + " (replay with CORVANE_WALK_SEED=" + std::to_string(seed_) +
                       "); the last steps:\n";
    for (const std::string& line : recent_) text += "  " + line + "\n";
    return text;
  }

 private:
  unsigned long seed_;
  unsigned long steps_;
  std::mt19937 random_;
  std::deque<std::string> recent_;
};

// A path of the walk's files without the temporary folder in front.
std::string Short(const test_support::TempDir& dir, const std::optional<std::string>& path) {
  // A missing path stands for a cancelled dialog, and the step's description says so.
  if (!path) return "cancelled";
  const std::string root = dir.Path().string() + "/";
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix. Any other path is returned whole.
  return path->rfind(root, 0) == 0 ? path->substr(root.size()) : *path;
}

// The record holds a chosen folder with a separator at its end, so the model has to add one before
// the two are compared.
std::string Held(const std::string& folder) { return folder + static_cast<char>(fs::path::preferred_separator); }

// Reports, good and bad, and destination folders, real and missing.
struct DataFiles {
  DataFiles() {
    // Four good reports, each in a folder of its own ending in .D, all below the folder runs.
    for (const char* name : {"A0309001", "A0309002", "B12.MS", "SAMPLE1"}) {
      const fs::path folder = dir.Path() / "runs" / (std::string(name) + ".D");
      fs::create_directories(folder);
      test_support::WriteBytes((folder / "epatemp.txt").string(), report_builder::TypicalReport(3));
      reports.push_back((folder / "epatemp.txt").string());
    }
    fs::create_directories(dir.Path() / "runs" / "BAD.D");
    test_support::WriteBytes(dir.File("runs/BAD.D/epatemp.txt"), "not a report\n");
    reports.push_back(dir.File("runs/BAD.D/epatemp.txt"));
    // This path is never created, so Process also meets a file that is gone.
    reports.push_back(dir.File("runs/MISSING.D/epatemp.txt"));
    // The folder itself is in the pool too. Dropped, it stands for the reports found in it; given
    // as the answer to Add, it is listed as a path like any other.
    reports.push_back(dir.File("runs"));
    for (const char* name : {"out1", "out2"}) {
      fs::create_directories(dir.Path() / name);
      folders.push_back(dir.File(name));
    }
    // Does not exist either. The window takes it as a destination all the same, and the trouble
    // can only show when Process runs.
    folders.push_back(dir.File("missing"));
  }
  test_support::TempDir dir;
  std::vector<std::string> reports;
  std::vector<std::string> folders;
};

// What the data window's state table says the window holds.
struct DataModel {
  bool shown = false;
  bool chosen = false;
  // Compared only while chosen is true. Clear all leaves an old folder standing here.
  std::string folder;
  std::vector<std::string> files;
};

// The invariants of the record between two events, and the model's state;
// the first that fails, or nothing.
std::string DataProblem(const HeadlessProgram& p, const DataModel& model) {
  const data_conv::TForm2& w = p.DataWindow();
  const data_conv::DataConvRecord& r = w.Record;
  // Has to be checked first: the count serves further down as an offset into InputFiles, and a bad
  // one would reach outside the array.
  if (r.FileCount < 0 || r.FileCount > data_conv::kMaxInputFiles) return "FileCount is outside 0 to 19";
  // Files are counted from slot 1, so slot 0 has to stay empty.
  if (!r.InputFiles[0].empty()) return "slot 0 is not empty";
  std::string list;
  // The files fill the slots from 1 to FileCount without a gap, and all above are empty. With two
  // files a and b, slots 1 and 2 are filled and the list text is a, line feed, b, line feed.
  for (int i = 1; i < data_conv::kInputFileSlots; ++i) {
    const std::string& slot = r.InputFiles[static_cast<std::size_t>(i)];
    if (i <= r.FileCount && slot.empty()) return "slot " + std::to_string(i) + " is listed but empty";
    if (i > r.FileCount && !slot.empty()) return "slot " + std::to_string(i) + " is above FileCount but filled";
    if (i <= r.FileCount) list += slot + "\n";
  }
  if (r.FileListText != list) return "FileListText is not the listed paths each followed by a line feed";
  // A file is accepted only after a destination is chosen, and what takes the choice away also
  // empties the list.
  if (r.FileCount > 0 && r.DestinationChosen != 1) return "files are listed while no destination is chosen";
  if (r.DestinationChosen > 1) return "DestinationChosen is neither 0 nor 1";
  if (w.RichEdit1->GetText() != r.FileListText) return "RichEdit1 does not show FileListText";
  // With no destination chosen the box has to be empty, whatever DestinationFolder still holds.
  if (w.RichEdit2->GetText() != (r.DestinationChosen == 1 ? r.DestinationFolder : "")) {
    return "RichEdit2 does not show the chosen folder";
  }
  // Exactly one of the two windows may be visible, so the menu must always be the opposite of the
  // data window.
  if (w.GetVisible() != model.shown || p.Menu().GetVisible() == model.shown) return "the wrong window is shown";
  if ((r.DestinationChosen == 1) != model.chosen) return "DestinationChosen differs from the state table";
  if (model.chosen && r.DestinationFolder != model.folder) return "DestinationFolder is not the folder chosen last";
  // Compares order and repeats as well as the paths themselves. The range starts at begin() + 1 to
  // leave out slot 0.
  if (std::vector<std::string>(r.InputFiles.begin() + 1, r.InputFiles.begin() + 1 + r.FileCount) != model.files) {
    return "the list differs from the files added";
  }
  return "";
}

// Weighted so that a walk often fills the list up to its limit.
enum class DataAction { Destination, Add, Drop, Process, ClearAll, Exit, Close };
// The weights add up to 20. Add and Drop together have 11, while the three actions that empty the
// list have 4. A new action needs an entry here and a case in the walk's switch.
constexpr std::pair<DataAction, int> kDataActions[] = {
    {DataAction::Destination, 3}, {DataAction::Add, 8},  {DataAction::Drop, 3}, {DataAction::Process, 2},
    {DataAction::ClearAll, 2},    {DataAction::Exit, 1}, {DataAction::Close, 1},
};

// Every step does one thing to the window and the same to the model, then compares the two. The
// model starts afresh only on Exit and Close, so a wrong state carries on and cannot hide behind
// the next step.
TEST(WindowWalk, DataConversionWindow) {
  Walk walk(10000);
  DataFiles files;
  HeadlessProgram p;
  data_conv::TForm2& w = p.DataWindow();
  DataModel model;
  int full = 0;       // steps that left 19 files listed
  int converted = 0;  // reports converted by Process

  for (unsigned long step = 1; step <= walk.Steps(); ++step) {
    // Messages and dialogs pile up over the whole walk, so the counts from before the step tell
    // which ones it caused.
    const std::size_t messages = p.ui.messages.size();
    const std::size_t dialogs = p.ui.dialogs.size();
    std::vector<std::string> expected_messages;
    std::size_t expected_dialogs = 0;
    // Adds one file as the state table says; false when refused.
    auto add = [&](const std::optional<std::string>& file, bool asks) {
      if (!model.chosen) {
        expected_messages.push_back("You must select destination folder first");
        return false;
      }
      if (model.files.size() == data_conv::kMaxInputFiles) {
        expected_messages.push_back("There are too many data files and another entry can not be processed");
        return false;
      }
      if (asks) ++expected_dialogs;
      if (file) model.files.push_back(*file);
      return true;
    };
    auto maybe = [&](const std::vector<std::string>& pool) -> std::optional<std::string> {
      if (walk.Chance(25)) return std::nullopt;
      return pool[walk.Pick(pool.size())];
    };

    std::string what;
    if (!model.shown) {
      what = "Start";
      // The other actions belong to the data window, so while the menu is showing the only step is
      // to open it.
      p.Click(p.Menu().Button1);
      model.shown = true;
    } else {
      switch (walk.Weighted(kDataActions)) {
        case DataAction::Destination: {
          const auto folder = maybe(files.folders);
          what = "Destination folder, " + Short(files.dir, folder);
          p.ClickWithAnswer(w.Button6, folder);
          // This dialog opens in every state, so it is counted even when cancelled. A cancelled
          // one leaves the earlier folder chosen.
          ++expected_dialogs;
          if (folder) {
            model.chosen = true;
            model.folder = Held(*folder);
          }
          break;
        }
        case DataAction::Add: {
          const auto file = maybe(files.reports);
          what = "Add file, " + Short(files.dir, file);
          p.ClickWithAnswer(w.Button4, file);
          p.ui.ClearDialogAnswers();  // a refused Add shows no dialog and leaves its answer
          add(file, true);
          break;
        }
        case DataAction::Drop: {
          // One to six files, drawn one by one, so the same file may come up more than once. The
          // list keeps such repeats.
          std::vector<std::string> dropped(1 + walk.Pick(6));
          for (std::string& file : dropped) file = files.reports[walk.Pick(files.reports.size())];
          what = "Drop " + std::to_string(dropped.size()) + " files";
          p.application.Dispatch([&] { w.DropFiles(dropped); });
          // A dropped folder gives the reports in it, in path order.
          std::vector<std::string> reports;
          // A folder is replaced by its reports at the place where it was dropped, so files before
          // and after it keep their order.
          for (const std::string& file : dropped) {
            if (!fs::is_directory(file)) {
              reports.push_back(file);
              continue;
            }
            const auto found = [&reports](const std::string& path) {
              reports.push_back(path);
              return true;
            };
            // The expected paths come from FindReports itself, so what it finds in a folder is
            // taken as given here. Folders it cannot read are passed over.
            data_conv::FindReports(file, found, [](const std::string&, const std::string&) {});
          }
          for (const std::string& report : reports) {
            // The first refusal ends the whole drop, so it gives one message at most. With 17
            // files listed and four dropped, two are added, the third is refused and the fourth is
            // not tried.
            if (!add(report, false)) break;
          }
          break;
        }
        case DataAction::Process:
          what = "Process";
          // Read before the click. Process on an empty list adds nothing.
          converted += w.Record.FileCount;
          p.Click(w.Button3);
          break;
        case DataAction::ClearAll:
          what = "Clear all";
          p.Click(w.Button5);
          // The destination goes together with the list, so the next Add is refused until a folder
          // is chosen again.
          model.chosen = false;
          model.files.clear();
          break;
        case DataAction::Exit:
          what = "Exit";
          p.Click(w.Button1);
          // Leaving this window resets it completely, the destination included. The library
          // window, by contrast, keeps its pick.
          model = DataModel{};
          break;
        case DataAction::Close:
          what = "Close from the title bar";
          p.application.Dispatch([&] { w.Close(); });
          model = DataModel{};
          break;
      }
    }
    walk.Did(step, what);

    const std::string problem = DataProblem(p, model);
    ASSERT_EQ(problem, "") << walk.Replay();
    // The messages of Process depend on which of the listed files are bad, so their text is not
    // compared. What must hold is that the run came to its end, even for an empty list, and that
    // the cursor is back to normal.
    if (what == "Process") {
      ASSERT_EQ(w.Label2->GetText(), "Processing Complete") << walk.Replay();
      ASSERT_EQ(p.ui.Cursor(), platform::crDefault) << walk.Replay();
    } else {
      std::vector<std::string> shown;
      for (std::size_t i = messages; i < p.ui.messages.size(); ++i) shown.push_back(p.ui.messages[i].text);
      ASSERT_EQ(shown, expected_messages) << walk.Replay();
    }
    // Checked for Process too, which must not open a dialog.
    ASSERT_EQ(p.ui.dialogs.size() - dialogs, expected_dialogs) << walk.Replay();
    if (w.Record.FileCount == data_conv::kMaxInputFiles) ++full;
  }
  // A walk that never reaches the limit, or never converts, proves little.
  if (walk.Steps() >= 2000) {
    EXPECT_GT(full, 0) << "the walk never listed 19 files; " << walk.Replay();
    EXPECT_GT(converted, 0) << "the walk never converted a report; " << walk.Replay();
  }
}

// Method libraries, good and bad, and places for the PC library.
struct LibraryFiles {
  LibraryFiles() {
    using namespace lib_conv_test;
    test_support::WriteBytes(dir.File("lib8261.ini"), Text(Preamble() + Sections(1, 3)));
    test_support::WriteBytes(dir.File("notes.ini"), "not a library\n");
    libraries = {dir.File("lib8261.ini"), dir.File("notes.ini"), dir.File("missing.ini")};
    // The second output lies in a folder that does not exist, so some saves cannot be written.
    outputs = {dir.File("All.txt"), dir.File("missing/All.txt")};
  }
  test_support::TempDir dir;
  std::vector<std::string> libraries;
  std::vector<std::string> outputs;
};

struct LibraryModel {
  bool shown = false;
  bool selected = false;
  // Changes only when a file is picked. A cancelled pick, clear and Exit all leave it as it is.
  std::string path;
  bool cleared = true;  // no slot filled since the last clear
};

std::string LibraryProblem(const HeadlessProgram& p, const LibraryModel& model) {
  const lib_conv::TForm3& w = p.LibraryWindow();
  const lib_conv::LibraryRecord& r = w.Record;
  if (r.LibrarySelected > 1) return "LibrarySelected is neither 0 nor 1";
  if ((r.LibrarySelected == 1) != model.selected) return "LibrarySelected differs from the picks and clears";
  if (r.LibraryPath != model.path) return "LibraryPath is not the file picked last";
  if (r.CompoundCount < 0 || r.CompoundCount > lib_conv::kLibrarySlots) return "CompoundCount is outside the slots";
  // Compounds start at slot 1, so this holds after Generate as well as after clear.
  if (!r.CompoundNames[0].empty()) return "slot 0 is filled";
  if (w.GetVisible() != model.shown || p.Menu().GetVisible() == model.shown) return "the wrong window is shown";
  // Once Generate has run the slots may hold anything, as the file read may be good, bad or
  // missing, so they are checked only after a clear.
  if (model.cleared) {
    for (std::size_t k = 0; k < lib_conv::kLibrarySlots; ++k) {
      if (!r.CompoundNames[k].empty() || r.ValuesA[k] != 0.0f || r.SurrogateFlags[k] != 0) {
        return "slot " + std::to_string(k) + " is filled after clear";
      }
    }
  }
  return "";
}

enum class LibraryAction { Pick, Generate, Clear, Exit, Close };
// The weights add up to 8, and Generate has 3 of them, so it often runs with a library picked as
// well as without one.
constexpr std::pair<LibraryAction, int> kLibraryActions[] = {
    {LibraryAction::Pick, 2}, {LibraryAction::Generate, 3}, {LibraryAction::Clear, 1},
    {LibraryAction::Exit, 1}, {LibraryAction::Close, 1},
};

TEST(WindowWalk, LibraryConversionWindow) {
  Walk walk(6000);
  LibraryFiles files;
  HeadlessProgram p;
  lib_conv::TForm3& w = p.LibraryWindow();
  LibraryModel model;

  for (unsigned long step = 1; step <= walk.Steps(); ++step) {
    const std::size_t messages = p.ui.messages.size();
    const std::size_t dialogs = p.ui.dialogs.size();
    // The box is expected to keep this text. Only a pick or clear sets another one, so Generate,
    // Exit and Close are checked for leaving it alone.
    const std::string shown_path = w.RichEdit1->GetText();
    std::optional<std::string> expected_message;
    std::size_t expected_dialogs = 0;
    std::string expected_text = shown_path;
    auto maybe = [&](const std::vector<std::string>& pool) -> std::optional<std::string> {
      if (walk.Chance(25)) return std::nullopt;
      return pool[walk.Pick(pool.size())];
    };

    std::string what;
    if (!model.shown) {
      what = "Start (the menu's hidden entry)";
      p.application.Dispatch([&] { p.Menu().Button2Click(p.Menu().Button2); });
      model.shown = true;
    } else {
      switch (walk.Weighted(kLibraryActions)) {
        case LibraryAction::Pick: {
          const auto library = maybe(files.libraries);
          what = "Input Agilent Library, " + Short(files.dir, library);
          p.ClickWithAnswer(w.Button2, library);
          ++expected_dialogs;
          // A cancelled dialog takes away an earlier pick, even though the path remains.
          model.selected = library.has_value();
          if (library) model.path = *library;
          // Holds for a cancelled pick too: after clear the box is empty, and cancelling brings
          // the earlier path back. Before the first pick that path is empty.
          expected_text = model.path;
          break;
        }
        case LibraryAction::Generate: {
          const auto output = maybe(files.outputs);
          what = "Generate PC Library, " + Short(files.dir, output);
          p.ClickWithAnswer(w.Button5, output);
          p.ui.ClearDialogAnswers();  // a refused Generate shows no dialog and leaves its answer
          if (!model.selected) {
            expected_message = "You must select library to process";
          } else {
            ++expected_dialogs;  // the save dialog
            // Set even if the save dialog is cancelled, because the library may have been read
            // into the slots by then.
            model.cleared = false;
          }
          break;
        }
        case LibraryAction::Clear:
          what = "clear";
          p.Click(w.Button1);
          // The path is left in the model on purpose, as clear empties the box but not the
          // record's path.
          model.selected = false;
          model.cleared = true;
          expected_text = "";
          break;
        case LibraryAction::Exit:
          what = "Exit";
          p.Click(w.Button4);
          // Only the visibility changes. Pick, path and slots are still there at the next Start.
          model.shown = false;
          break;
        case LibraryAction::Close:
          what = "Close from the title bar";
          p.application.Dispatch([&] { w.Close(); });
          model.shown = false;
          break;
      }
    }
    walk.Did(step, what);

    ASSERT_EQ(LibraryProblem(p, model), "") << walk.Replay();
    ASSERT_EQ(w.RichEdit1->GetText(), expected_text) << walk.Replay();
    ASSERT_EQ(p.ui.dialogs.size() - dialogs, expected_dialogs) << walk.Replay();
    // With nothing expected the messages are not checked, since a bad library or an output that
    // cannot be written may bring its own.
    if (expected_message) {
      // A refusal gives exactly one message, so the last one is the refusal itself.
      ASSERT_EQ(p.ui.messages.size(), messages + 1) << walk.Replay();
      ASSERT_EQ(p.ui.messages.back().text, *expected_message) << walk.Replay();
    }
  }
}

}  // namespace
