// Faults of input, destination and disk, each a row of one table, driven
// through the batch commands and through the headless windows: every row
// names the message boxes (and with them the batch command's exit status)
// and what the output file holds afterwards; every other file under the
// scene's root must be byte-identical afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/data_command.h"
#include "batch/library_command.h"
#include "common/messages.h"
#include "common/text_file_writer.h"
#include "tests/data_conv/report_builder.h"
#include "tests/faults/fault_scene.h"
#include "tests/lib_conv/method_library_text.h"
#include "tests/support/headless_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using faults::Scene;

enum class Box { NotValid, FileError };

// What one job does with the fault: the boxes shown, in order, and the bytes
// of its output file afterwards (nothing: as the earlier run left it).
struct Outcome {
  std::vector<Box> boxes;
  std::optional<std::string> output;
};

struct FaultRow {
  const char* name;
  std::string report;
  std::string library;
  faults::Arrange arrange;
  Outcome data;
  Outcome library_job;
  // Where the batch command differs from the window: it searches a folder
  // given as a report for reports instead of opening it.
  std::optional<Outcome> data_in_batch;
};

// --- inputs ---------------------------------------------------------------

std::string Report(const std::string& sample, const std::string& name) {
  using namespace report_builder;
  return Header("Sample    :", sample) + "\r\n" + Row(1, name, "5.91", "78", "842m") + "\r\n" + kEndMarker + "\r\n";
}

std::string DataFile(const std::string& sample, const std::string& name) {
  return "DATA FILE - Version 4.0\r\n\r\n\r\n" + sample + "\r\nNA\r\nCOMPOUND\r\n" + name + "\t842\t5.91\r\n";
}

std::string Library(const std::string& name) {
  using namespace lib_conv_test;
  return Text(Preamble() + Section({name, "12.25", "3.5", 'a', "100"}));
}

std::string PcLibrary(const std::string& name) {
  return "COMPOUND LIBRARY\r\n" + name + "\tanalyte\t 3.50\t12.25\t999.00\t999.00\t100.00\t99.00\t99.00\t99.00\t99.00\r\n";
}

// Every byte value, in order, 16 times over.
std::string Binary() {
  std::string bytes;
  for (int i = 0; i < 16 * 256; ++i) bytes += static_cast<char>(i % 256);
  return bytes;
}

const std::string kHeaderOnly = "DATA FILE - Version 4.0\r\n\r\n\r\n\r\n\r\n";
const std::string kTitleOnly = "COMPOUND LIBRARY\r\n";

// --- faults ---------------------------------------------------------------

void InputIsFolder(Scene& s) {
  for (const std::string& input : {s.report, s.library}) {
    fs::remove(input);
    fs::create_directory(input);
  }
}

void InputMissing(Scene& s) {
  fs::remove(s.report);
  fs::remove(s.library);
}

void DestinationMissing(Scene& s) {
  s.destination = s.Root("missing");
  s.library_out = s.Root("missing/lib.txt");
}

void DestinationIsFile(Scene& s) {
  s.destination = s.Root("out/OTHER.txt");
  s.library_out = s.Root("out/OTHER.txt/lib.txt");
}

void OutputNameIsFolder(Scene& s) {
  for (const char* target : {faults::kDataTarget, faults::kLibraryTarget}) {
    fs::create_directories(s.dir.Path() / target);
    std::ofstream(s.dir.Path() / target / "keep") << "kept";
  }
}

void DiskFull(Scene& s) {
  s.mount = std::make_unique<faults::TmpfsMount>(s.dir.Path() / "out", "64k");
  if (!s.mount->Mounted()) s.skip_reason = s.mount->Problem();
  s.fill_disk = true;
}

void WriteFailsHalfway(Scene& s) { s.write_fault = 10; }

const std::vector<FaultRow>& Rows() {
  const Outcome not_a_report{{Box::NotValid}, kHeaderOnly};
  const Outcome not_a_library{{Box::NotValid}, kTitleOnly};
  const Outcome write_refused{{Box::FileError}, std::nullopt};
  static const std::vector<FaultRow> rows = {
      {"EmptyFile", "", "", nullptr, not_a_report, not_a_library, {}},
      {"BinaryFile", Binary(), Binary(), nullptr, not_a_report, not_a_library, {}},
      {"NulInsideLines", Report("S\0X"s, "Ben\0zene"s), Library("To\0luene"s), nullptr,
       {{}, DataFile("S\0X"s, "Ben\0zene"s)}, {{}, PcLibrary("To\0luene"s)}, {}},
      {"TenMegabyteLine", std::string(10 << 20, 'x') + "\r\n", std::string(10 << 20, 'x') + "\r\n", nullptr,
       not_a_report, not_a_library, {}},
      // The reader's failure leaves the record empty; the writer still writes it.
      {"InputIsFolder", Report("S", "Benzene"), Library("Toluene"), InputIsFolder, {{Box::FileError}, std::nullopt},
       {{Box::FileError}, kTitleOnly}, Outcome{{}, std::nullopt}},
      {"InputMissing", Report("S", "Benzene"), Library("Toluene"), InputMissing, {{Box::FileError}, std::nullopt},
       {{Box::FileError}, kTitleOnly}, {}},
      {"DestinationMissing", Report("S", "Benzene"), Library("Toluene"), DestinationMissing, write_refused,
       write_refused, {}},
      {"DestinationIsFile", Report("S", "Benzene"), Library("Toluene"), DestinationIsFile, write_refused,
       write_refused, {}},
      {"OutputNameIsFolder", Report("S", "Benzene"), Library("Toluene"), OutputNameIsFolder, write_refused,
       write_refused, {}},
      {"DiskFull", Report("S", "Benzene"), Library("Toluene"), DiskFull, write_refused, write_refused, {}},
      {"WriteFailsHalfway", Report("S", "Benzene"), Library("Toluene"), WriteFailsHalfway, write_refused,
       write_refused, {}},
  };
  return rows;
}

// --- checks ---------------------------------------------------------------

// The boxes as a window shows them.
std::vector<platform::ShownMessage> Boxes(const std::vector<Box>& boxes, const std::string& input) {
  std::vector<platform::ShownMessage> shown;
  for (Box box : boxes) {
    if (box == Box::NotValid) {
      shown.push_back({common::NotValidText(input), std::string(common::kMessageCaption), platform::MB_OK});
    } else {
      shown.push_back(
          {std::string(common::kFileErrorText), std::string(common::kFileErrorCaption), platform::MB_OKCANCEL});
    }
  }
  return shown;
}

// The boxes as the batch command prints them on standard error.
std::string ConsoleLines(const std::vector<Box>& boxes, const std::string& input) {
  std::string lines;
  for (Box box : boxes) {
    if (box == Box::NotValid) {
      lines += "Message: File: " + input + " not valid\n";
    } else {
      lines += "FileError: " + std::string(common::kFileErrorText) + "\n";
    }
  }
  return lines;
}

std::map<std::string, std::string> Expected(std::map<std::string, std::string> before, const char* output,
                                            const Outcome& outcome) {
  if (outcome.output) before[output] = *outcome.output;
  return before;
}

std::vector<const FaultRow*> RowPointers() {
  std::vector<const FaultRow*> pointers;
  for (const FaultRow& row : Rows()) pointers.push_back(&row);
  return pointers;
}

class FaultTable : public ::testing::TestWithParam<const FaultRow*> {
 protected:
  void TearDown() override { common::InjectWriteFaultForTesting(-1); }
};

TEST_P(FaultTable, DataCommand) {
  const FaultRow& row = *GetParam();
  Scene scene(row.report, row.library, row.arrange);
  if (!scene.skip_reason.empty()) GTEST_SKIP() << scene.skip_reason;
  const auto before = faults::Tree(scene);
  const Outcome& expected = row.data_in_batch ? *row.data_in_batch : row.data;

  std::ostringstream out;
  std::ostringstream err;
  common::InjectWriteFaultForTesting(scene.write_fault);
  const int status = batch::RunDataCommand({"--dest", scene.destination, scene.report}, out, err, false);

  EXPECT_EQ(err.str(), ConsoleLines(expected.boxes, scene.report));
  EXPECT_EQ(status, expected.boxes.empty() ? 0 : 1);
  EXPECT_EQ(faults::Tree(scene), Expected(before, faults::kDataTarget, expected));
}

TEST_P(FaultTable, LibraryCommand) {
  const FaultRow& row = *GetParam();
  Scene scene(row.report, row.library, row.arrange);
  if (!scene.skip_reason.empty()) GTEST_SKIP() << scene.skip_reason;
  const auto before = faults::Tree(scene);
  const Outcome& expected = row.library_job;

  std::ostringstream out;
  std::ostringstream err;
  common::InjectWriteFaultForTesting(scene.write_fault);
  const int status = batch::RunLibraryCommand({scene.library, "--out", scene.library_out}, out, err);

  EXPECT_EQ(err.str(), ConsoleLines(expected.boxes, scene.library));
  EXPECT_EQ(status, expected.boxes.empty() ? 0 : 1);
  EXPECT_EQ(faults::Tree(scene), Expected(before, faults::kLibraryTarget, expected));
}

TEST_P(FaultTable, DataWindow) {
  const FaultRow& row = *GetParam();
  Scene scene(row.report, row.library, row.arrange);
  if (!scene.skip_reason.empty()) GTEST_SKIP() << scene.skip_reason;
  const auto before = faults::Tree(scene);

  test_support::HeadlessProgram p;
  data_conv::TForm2& w = p.DataWindow();
  p.Click(p.Menu().Button1);
  p.ClickWithAnswer(w.Button6, scene.destination);
  p.ClickWithAnswer(w.Button4, scene.report);
  ASSERT_EQ(w.Record.FileCount, 1);
  common::InjectWriteFaultForTesting(scene.write_fault);
  p.Click(w.Button3);

  EXPECT_EQ(p.ui.messages, Boxes(row.data.boxes, scene.report));
  EXPECT_EQ(w.Label2->GetText(), "Processing Complete");
  EXPECT_EQ(p.ui.Cursor(), platform::crDefault);
  EXPECT_EQ(faults::Tree(scene), Expected(before, faults::kDataTarget, row.data));
}

TEST_P(FaultTable, LibraryWindow) {
  const FaultRow& row = *GetParam();
  Scene scene(row.report, row.library, row.arrange);
  if (!scene.skip_reason.empty()) GTEST_SKIP() << scene.skip_reason;
  const auto before = faults::Tree(scene);

  test_support::HeadlessProgram p;
  lib_conv::TForm3& w = p.LibraryWindow();
  p.application.Dispatch([&] { p.Menu().Button2Click(p.Menu().Button2); });
  p.ClickWithAnswer(w.Button2, scene.library);
  ASSERT_EQ(w.Record.LibrarySelected, 1);
  common::InjectWriteFaultForTesting(scene.write_fault);
  p.ClickWithAnswer(w.Button5, scene.library_out);

  EXPECT_EQ(p.ui.messages, Boxes(row.library_job.boxes, scene.library));
  EXPECT_EQ(w.Record.LibraryPath, scene.library);
  EXPECT_EQ(faults::Tree(scene), Expected(before, faults::kLibraryTarget, row.library_job));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(RowPointers()),
                         [](const ::testing::TestParamInfo<const FaultRow*>& param) {
                           return std::string(param.param->name);
                         });

}  // namespace
