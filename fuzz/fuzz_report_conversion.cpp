// Converts arbitrary bytes as a report, as the batch command and the window
// do, and checks the data file and the message boxes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/messages.h"
#include "data_conv/convert_report_file.h"
#include "fuzz/scratch.h"
#include "platform/headless/headless_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path report = [] {
    fs::create_directories(fuzz::ScratchFolder() / "A0309001.D");
    fs::create_directories(fuzz::ScratchFolder() / "out");
    return fuzz::ScratchFolder() / "A0309001.D" / "epatemp.txt";
  }();
  static const fs::path out = fuzz::ScratchFolder() / "out";
  static const fs::path data_file = out / "A0309001.txt";

  fuzz::WriteFile(report, std::string_view(reinterpret_cast<const char*>(data), size));
  fs::remove(data_file);

  auto record = std::make_unique<data_conv::DataConvRecord>();
  record->DestinationFolder = out.string() + "/";
  record->InputFiles[1] = report.string();
  record->CurrentFile = 1;
  platform::HeadlessBackend ui;
  data_conv::ConvertReportFile(*record, report.string(), ui);

  fuzz::Require(record->InCompoundTable == 0, "the table scan has ended");
  fuzz::Require(ui.messages.size() <= 2, "at most two notices for one report");
  bool not_valid = false;
  for (const auto& message : ui.messages) {
    fuzz::Require(message.caption == common::kMessageCaption, "a readable report gives notices only, no FileError");
    fuzz::Require(message.buttons == platform::MB_OK, "notices have an OK button alone");
    if (message.text == common::NotValidText(report.string())) not_valid = true;
  }

  fuzz::Require(fs::exists(data_file), "the data file is written");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out)) ++files;
  fuzz::Require(files == 1, "nothing but the data file is left in the destination");

  const std::string bytes = fuzz::ReadFile(data_file);
  fuzz::Require(bytes.rfind("DATA FILE - Version 4.0\r\n", 0) == 0, "the data file starts with its title");
  const std::size_t lines = fuzz::RequireCrLfLines(bytes);
  fuzz::Require(lines >= 5 && lines <= 5 + 150, "five header lines, then at most the COMPOUND line and 149 rows");
  if (not_valid) fuzz::Require(lines == 5, "a report that is not valid gives the header lines only");
  if (lines > 5) fuzz::Require(bytes.find("\r\nCOMPOUND\r\n") != std::string::npos, "rows follow the COMPOUND line");
  return 0;
}
