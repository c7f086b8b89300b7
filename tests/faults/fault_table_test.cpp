// Faults of input, destination and disk, each a row of one table, driven
// through the batch commands and through the headless windows: every row
// names the message boxes (and with them the batch command's exit status and
// its lines, which say which file and why) and what the output file holds
// afterwards; every other file under the scene's root must be byte-identical
// afterwards.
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
#include "tests/support/files.h"
#include "tests/data_conv/report_builder.h"
#include "tests/faults/fault_scene.h"
#include "tests/lib_conv/method_library_text.h"
#include "tests/support/headless_program.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using faults::Scene;

enum class Kind { NotValid, ReadError, WriteError, NoReport };

// A box, and for a "FileError" the system's reason that a console line adds
// after the file it names: the input for a read, the output for a write.
struct Box {
  Kind kind;
  std::string reason{};
};

// What one job does with the fault: the boxes shown, in order, and the bytes
// of its output file afterwards (nothing: as the earlier run left it).
struct Outcome {
  std::vector<Box> boxes;
  std::optional<std::string> output;
  // Where the output goes when not to the usual place (relative to the root).
  std::string target{};
  // A batch command that refuses to start: this line, exit status 2.
  std::string refusal{};
};

struct FaultRow {
  const char* name;
  std::string report;
  std::string library;
  faults::Arrange arrange;
  Outcome data;
  Outcome library_job;
  // Where the batch commands differ from the windows.
  std::optional<Outcome> data_in_batch{};
  std::optional<Outcome> library_in_batch{};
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

void DataFileNamedAsAReport(Scene& s) {
  // The data folder epatemp.D would give the data file epatemp.txt; the PC
  // library would go over the method library.
  fs::create_directories(s.dir.Path() / "in" / "epatemp.D");
  fs::rename(s.report, s.Root("in/epatemp.D/epatemp.txt"));
  s.report = s.Root("in/epatemp.D/epatemp.txt");
  s.library_out = s.library;
}

void InputIsAPipe(Scene& s) {
#if defined(_WIN32)
  s.skip_reason = "no named pipes in the file system on this system";
#else
  for (const std::string& input : {s.report, s.library}) {
    fs::remove(input);
    if (::mkfifo(input.c_str(), 0600) != 0) s.skip_reason = "mkfifo failed";
  }
#endif
}

void WriteFailsHalfway(Scene& s) {
  s.write_fault = 10;
  if (!test_support::FileSizeLimit::Supported()) s.skip_reason = "no file size limit on this system";
}

const std::vector<FaultRow>& Rows() {
  const Outcome not_a_report{{{Kind::NotValid}}, kHeaderOnly};
  const Outcome not_a_library{{{Kind::NotValid}}, kTitleOnly};
  // A library that gives a notice writes nothing in the batch.
  const Outcome not_a_library_in_batch{{{Kind::NotValid}}, std::nullopt};
  auto write_refused = [](const char* reason) { return Outcome{{{Kind::WriteError, reason}}, std::nullopt}; };
  auto read_refused = [](const char* reason, std::optional<std::string> output) {
    return Outcome{{{Kind::ReadError, reason}}, std::move(output)};
  };
  const char* const kMissing = "No such file or directory";
  static const std::vector<FaultRow> rows = {
      {"EmptyFile", "", "", nullptr, not_a_report, not_a_library, {}, not_a_library_in_batch},
      {"BinaryFile", Binary(), Binary(), nullptr, not_a_report, not_a_library, {}, not_a_library_in_batch},
      {"NulInsideLines", Report("S\0X"s, "Ben\0zene"s), Library("To\0luene"s), nullptr,
       {{}, DataFile("S\0X"s, "Ben\0zene"s)}, {{}, PcLibrary("To\0luene"s)}},
      {"TenMegabyteLine", std::string(10 << 20, 'x') + "\r\n", std::string(10 << 20, 'x') + "\r\n", nullptr,
       not_a_report, not_a_library, {}, not_a_library_in_batch},
      // The reader's failure leaves the record empty; the window's writer
      // still writes it. The batch searches a folder given as a report, and
      // says when it finds none.
      {"InputIsFolder", Report("S", "Benzene"), Library("Toluene"), InputIsFolder,
       read_refused("Is a directory", std::nullopt), read_refused("Is a directory", kTitleOnly),
       Outcome{{{Kind::NoReport}}, std::nullopt}, read_refused("Is a directory", std::nullopt)},
      {"InputMissing", Report("S", "Benzene"), Library("Toluene"), InputMissing, read_refused(kMissing, std::nullopt),
       read_refused(kMissing, kTitleOnly), {}, read_refused(kMissing, std::nullopt)},
      {"InputIsAPipe", Report("S", "Benzene"), Library("Toluene"), InputIsAPipe,
       read_refused("Not a regular file", std::nullopt), read_refused("Not a regular file", kTitleOnly), {},
       read_refused("Not a regular file", std::nullopt)},
      // The batch makes a destination that does not exist.
      {"DestinationMissing", Report("S", "Benzene"), Library("Toluene"), DestinationMissing, write_refused(kMissing),
       write_refused(kMissing), Outcome{{}, DataFile("S", "Benzene"), "missing/A.txt"}},
      {"DestinationIsFile", Report("S", "Benzene"), Library("Toluene"), DestinationIsFile,
       write_refused("Not a directory"), write_refused("Not a directory"),
       Outcome{{}, std::nullopt, {}, "corvane-convert: cannot write data files into {dest}: not a folder\n"}},
      {"OutputNameIsFolder", Report("S", "Benzene"), Library("Toluene"), OutputNameIsFolder,
       write_refused("Is a directory"), write_refused("Is a directory")},
      {"DataFileNamedAsAReport", Report("S", "Benzene"), Library("Toluene"), DataFileNamedAsAReport,
       Outcome{{{Kind::WriteError, "a report has that name"}}, std::nullopt, "out/epatemp.txt"},
       write_refused("it is the method library itself")},
      {"DiskFull", Report("S", "Benzene"), Library("Toluene"), DiskFull, write_refused("No space left on device"),
       write_refused("No space left on device")},
      {"WriteFailsHalfway", Report("S", "Benzene"), Library("Toluene"), WriteFailsHalfway,
       write_refused("File too large"), write_refused("File too large")},
  };
  return rows;
}

// --- checks ---------------------------------------------------------------

// The boxes as a window shows them.
std::vector<platform::ShownMessage> Boxes(const std::vector<Box>& boxes, const std::string& input) {
  std::vector<platform::ShownMessage> shown;
  for (const Box& box : boxes) {
    if (box.kind == Kind::NotValid) {
      shown.push_back({common::NotValidText(input), std::string(common::kMessageCaption), platform::MB_OK});
    } else {
      shown.push_back(
          {std::string(common::kFileErrorText), std::string(common::kFileErrorCaption), platform::MB_OKCANCEL});
    }
  }
  return shown;
}

// The boxes as the batch command prints them on standard error.
std::string ConsoleLines(const std::vector<Box>& boxes, const std::string& input, const std::string& output) {
  std::string lines;
  for (const Box& box : boxes) {
    if (box.kind == Kind::NotValid) {
      lines += "Message: File: " + input + " not valid\n";
    } else if (box.kind == Kind::NoReport) {
      lines += "Message: no report (epatemp.txt) found under " + input + "\n";
    } else {
      lines += "FileError: " + std::string(common::kFileErrorText) + ": " +
               (box.kind == Kind::ReadError ? input : output) + ": " + box.reason + "\n";
    }
  }
  return lines;
}

std::map<std::string, std::string> Expected(std::map<std::string, std::string> before, const char* output,
                                            const Outcome& outcome) {
  const std::string target = outcome.target.empty() ? output : outcome.target;
  if (outcome.output) {
    // With the folders it is made in.
    for (auto slash = target.find('/'); slash != std::string::npos; slash = target.find('/', slash + 1)) {
      before.try_emplace(target.substr(0, slash), "<folder>");
    }
    before[target] = *outcome.output;
  }
  return before;
}

// The lines as compared. Windows words some system reasons otherwise (a
// folder opened as a file is "Permission denied" there), so on Windows a
// "FileError" line is compared up to the file it names.
std::string Reasonless(std::string lines) {
#if defined(_WIN32)
  const std::string prefix = "FileError: " + std::string(common::kFileErrorText) + ": ";
  std::string kept;
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) {
      const auto reason = line.rfind(": ");
      if (reason != std::string::npos && reason >= prefix.size()) line.resize(reason);
    }
    kept += line + "\n";
    start = end + 1;
  }
  return kept;
#else
  return lines;
#endif
}

std::string Replace(std::string text, const std::string& placeholder, const std::string& value) {
  const auto at = text.find(placeholder);
  return at == std::string::npos ? text : text.replace(at, placeholder.size(), value);
}

std::vector<const FaultRow*> RowPointers() {
  std::vector<const FaultRow*> pointers;
  for (const FaultRow& row : Rows()) pointers.push_back(&row);
  return pointers;
}

class FaultTable : public ::testing::TestWithParam<const FaultRow*> {};

TEST_P(FaultTable, DataCommand) {
  const FaultRow& row = *GetParam();
  Scene scene(row.report, row.library, row.arrange);
  if (!scene.skip_reason.empty()) GTEST_SKIP() << scene.skip_reason;
  const auto before = faults::Tree(scene);
  const Outcome& expected = row.data_in_batch ? *row.data_in_batch : row.data;

  std::ostringstream out;
  std::ostringstream err;
  int status = 0;
  {
    test_support::FileSizeLimit limit(scene.write_fault);
    status = batch::RunDataCommand({"--dest", scene.destination, scene.report}, out, err, false);
  }

  const std::string data_file = scene.destination + static_cast<char>(fs::path::preferred_separator) +
                                fs::path(expected.target.empty() ? faults::kDataTarget : expected.target).filename().string();
  if (expected.refusal.empty()) {
    EXPECT_EQ(Reasonless(err.str()), Reasonless(ConsoleLines(expected.boxes, scene.report, data_file)));
    EXPECT_EQ(status, expected.boxes.empty() ? 0 : 1);
  } else {
    EXPECT_EQ(err.str(), Replace(expected.refusal, "{dest}", scene.destination));
    EXPECT_EQ(status, 2);
  }
  EXPECT_EQ(faults::Tree(scene), Expected(before, faults::kDataTarget, expected));
}

TEST_P(FaultTable, LibraryCommand) {
  const FaultRow& row = *GetParam();
  Scene scene(row.report, row.library, row.arrange);
  if (!scene.skip_reason.empty()) GTEST_SKIP() << scene.skip_reason;
  const auto before = faults::Tree(scene);
  const Outcome& expected = row.library_in_batch ? *row.library_in_batch : row.library_job;

  std::ostringstream out;
  std::ostringstream err;
  int status = 0;
  {
    test_support::FileSizeLimit limit(scene.write_fault);
    status = batch::RunLibraryCommand({scene.library, "--out", scene.library_out}, out, err);
  }

  EXPECT_EQ(Reasonless(err.str()), Reasonless(ConsoleLines(expected.boxes, scene.library, scene.library_out)));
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
  {
    test_support::FileSizeLimit limit(scene.write_fault);
    p.Click(w.Button3);
  }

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
  {
    test_support::FileSizeLimit limit(scene.write_fault);
    p.ClickWithAnswer(w.Button5, scene.library_out);
  }

  EXPECT_EQ(p.ui.messages, Boxes(row.library_job.boxes, scene.library));
  EXPECT_EQ(w.Record.LibraryPath, scene.library);
  EXPECT_EQ(faults::Tree(scene), Expected(before, faults::kLibraryTarget, row.library_job));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(RowPointers()),
                         [](const ::testing::TestParamInfo<const FaultRow*>& param) {
                           return std::string(param.param->name);
                         });

}  // namespace
