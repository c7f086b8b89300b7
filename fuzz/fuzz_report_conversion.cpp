// Converts arbitrary bytes as a report, as the batch command and the window
// do, and checks the data file and the message boxes. The same bytes must
// give the same data file and boxes with a record that converted another
// report before (the window and the batch reuse their record), and, for
// bytes without CR, with every LF written as CR LF.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/messages.h"
#include "data_conv/convert_report_file.h"
#include "fuzz/scratch.h"
#include "platform/headless/headless_backend.h"
#include "tests/data_conv/report_builder.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  std::string data_file;
  std::vector<platform::ShownMessage> messages;
  bool operator==(const Result&) const = default;
};

const fs::path& Out() {
  static const fs::path out = [] {
    fs::create_directories(fuzz::ScratchFolder() / "out");
    return fuzz::ScratchFolder() / "out";
  }();
  return out;
}

// Writes `bytes` as the report A0309001.D/epatemp.txt and converts it.
Result Convert(data_conv::DataConvRecord& record, std::string_view bytes) {
  static const fs::path report = [] {
    fs::create_directories(fuzz::ScratchFolder() / "A0309001.D");
    return fuzz::ScratchFolder() / "A0309001.D" / "epatemp.txt";
  }();
  static const fs::path data_file = Out() / "A0309001.txt";
  fuzz::WriteFile(report, bytes);
  fs::remove(data_file);
  record.DestinationFolder = Out().string() + "/";
  record.InputFiles[1] = report.string();
  record.CurrentFile = 1;
  platform::HeadlessBackend ui;
  data_conv::ConvertReportFile(record, report.string(), ui);

  fuzz::Require(record.InCompoundTable == 0, "the table scan has ended");
  fuzz::Require(fs::exists(data_file), "the data file is written");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Out())) ++files;
  fuzz::Require(files == 1, "nothing but the data file is left in the destination");
  Result result{fuzz::ReadFile(data_file), ui.messages};
  fs::remove(data_file);
  return result;
}

// A record that has just converted a long report of another data folder.
std::unique_ptr<data_conv::DataConvRecord> UsedRecord() {
  static const fs::path previous = [] {
    fs::create_directories(fuzz::ScratchFolder() / "B.D");
    const fs::path path = fuzz::ScratchFolder() / "B.D" / "epatemp.txt";
    fuzz::WriteFile(path, report_builder::TypicalReport(160));
    return path;
  }();
  auto record = std::make_unique<data_conv::DataConvRecord>();
  record->DestinationFolder = Out().string() + "/";
  record->InputFiles[1] = previous.string();
  record->CurrentFile = 1;
  platform::HeadlessBackend ui;
  data_conv::ConvertReportFile(*record, previous.string(), ui);
  fs::remove(Out() / "B.txt");
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto record = std::make_unique<data_conv::DataConvRecord>();
  const Result result = Convert(*record, bytes);

  fuzz::Require(result.messages.size() <= 2, "at most two notices for one report");
  bool not_valid = false;
  for (const auto& message : result.messages) {
    fuzz::Require(message.caption == common::kMessageCaption, "a readable report gives notices only, no FileError");
    fuzz::Require(message.buttons == platform::MB_OK, "notices have an OK button alone");
    if (message.text.size() >= 10 && message.text.compare(message.text.size() - 10, 10, "\nnot valid") == 0) {
      not_valid = true;
    }
  }
  const std::string& out = result.data_file;
  fuzz::Require(out.rfind("DATA FILE - Version 4.0\r\n", 0) == 0, "the data file starts with its title");
  const std::size_t lines = fuzz::RequireCrLfLines(out);
  fuzz::Require(lines >= 5 && lines <= 5 + 150, "five header lines, then at most the COMPOUND line and 149 rows");
  if (not_valid) fuzz::Require(lines == 5, "a report that is not valid gives the header lines only");
  if (lines > 5) fuzz::Require(out.find("\r\nCOMPOUND\r\n") != std::string::npos, "rows follow the COMPOUND line");

  fuzz::Require(Convert(*UsedRecord(), bytes) == result, "a reused record converts as a fresh one");
  if (bytes.find('\r') == std::string_view::npos) {
    std::string crlf;
    for (char c : bytes) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    fuzz::Require(Convert(*record, crlf) == result, "CR LF line ends convert as LF ones");
  }
  return 0;
}
