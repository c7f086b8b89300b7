// Reads arbitrary bytes as a method library and writes the PC library from
// the record, as Generate PC Library does, and checks the written file. The
// same bytes must give the same file with a record that held another
// library before, and, for bytes without CR, with every LF written as CR LF.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"
#include "fuzz/scratch.h"
#include "lib_conv/read_method_library.h"
#include "lib_conv/write_pc_library.h"
#include "platform/headless/headless_backend.h"

namespace {

namespace fs = std::filesystem;

// What one run leaves behind, the bytes written and the boxes shown. The defaulted comparison
// takes in both, so two runs are equal only when their notices match too.
struct Result {
  std::string pc_library;
  std::vector<platform::ShownMessage> messages;
  bool operator==(const Result&) const = default;
};

// Every run uses this one path, because the not-valid notice contains it: with differing paths the
// messages of two runs would never compare equal.
const fs::path& Library() {
  static const fs::path library = fuzz::ScratchFolder() / "lib8261.ini";
  return library;
}

// Sets the path and the selected flag but clears nothing else in the record, so whatever an
// earlier library left there reaches ReadMethodLibrary. That is what lets the caller compare fresh
// and used records.
Result Generate(lib_conv::LibraryRecord& record, std::string_view bytes) {
  static const fs::path output = fuzz::ScratchFolder() / "library.txt";
  fuzz::WriteFile(Library(), bytes);
  // Without this a file left by an earlier run could pass for the output of this one. Removing a
  // file that does not exist is no error.
  fs::remove(output);
  record.LibraryPath = Library().string();
  record.LibrarySelected = 1;
  platform::HeadlessBackend ui;
  lib_conv::ReadMethodLibrary(record, ui);
  // The callback takes the place of the save dialog: it ignores the name offered and always
  // answers with the fixed output path.
  lib_conv::WritePcLibrary(record, [](const std::string&) { return std::optional<std::string>(output.string()); }, ui);

  fuzz::Require(record.CompoundCount >= 0 && record.CompoundCount <= lib_conv::kLibrarySlots,
                "CompoundCount stays within the slots");
  fuzz::Require(record.LibraryPath == Library().string(), "LibraryPath keeps the picked file");
  Result result{fuzz::ReadFile(output), ui.messages};
  fs::remove(output);
  return result;
}

// A record holding 149 slots of an earlier library.
std::unique_ptr<lib_conv::LibraryRecord> UsedRecord() {
  auto record = std::make_unique<lib_conv::LibraryRecord>();
  // Starts at 1 because slot 0 stays unused. The values are all nonzero, so one that is carried
  // over into the new output shows up as a difference.
  for (std::size_t k = 1; k < lib_conv::kLibrarySlots; ++k) {
    record->CompoundNames[k] = "old" + std::to_string(k);
    record->ValuesA[k] = record->ValuesB[k] = record->ValuesC[k] = 9.0f;
    record->SurrogateFlags[k] = 1;
  }
  record->CompoundCount = lib_conv::kLibrarySlots;
  return record;
}

// The columns after the name and kind: ValuesB, ValuesA, two constants,
// ValuesC, four constants.
bool EndsLikeAnEntry(const std::string& line) {
  std::size_t tabs = 0;
  for (char c : line) tabs += c == '\t' ? 1 : 0;
  // Eleven columns have 10 tabs between them. More than 10 are let through, which leaves room for
  // a tab inside a compound name.
  if (tabs < 10) return false;
  static const std::string kTail = "\t99.00\t99.00\t99.00\t99.00";
  return line.size() >= kTail.size() && line.compare(line.size() - kTail.size(), kTail.size(), kTail) == 0 &&
         (line.find("\tanalyte\t") != std::string::npos || line.find("\tsurrogate\t") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto record = std::make_unique<lib_conv::LibraryRecord>();
  const Result result = Generate(*record, bytes);

  fuzz::Require(record->CompoundNames[0].empty() && record->ValuesA[0] == 0.0f && record->SurrogateFlags[0] == 0,
                "slot 0 is never filled");
  fuzz::Require(result.messages.size() <= 1, "at most the not-valid notice");
  for (const auto& message : result.messages) {
    fuzz::Require(message.caption == common::kMessageCaption && message.text == common::NotValidText(Library().string()),
                  "a readable library gives no notice but not valid");
    fuzz::Require(record->CompoundCount == 0, "a library that is not valid leaves no entry");
  }

  const std::string& out = result.pc_library;
  fuzz::Require(out.rfind("COMPOUND LIBRARY\r\n", 0) == 0, "the PC library starts with its title");
  const std::size_t lines = fuzz::RequireCrLfLines(out);
  // CompoundCount is one past the last filled slot: 4 means slots 1 to 3, so 3 entries and 4 lines
  // with the title. Both 0 and 1 mean no entry, and the test keeps 0 from wrapping around.
  const std::size_t entries = record->CompoundCount > 1 ? static_cast<std::size_t>(record->CompoundCount - 1) : 0;
  fuzz::Require(lines == 1 + entries, "one line per stored compound after the title");
  // Starts behind the title line. The output is already known to end in CR LF, so the loop leaves
  // no unchecked remainder.
  std::size_t start = out.find('\n') + 1;
  for (std::size_t end = out.find("\r\n", start); end != std::string::npos; end = out.find("\r\n", start)) {
    fuzz::Require(EndsLikeAnEntry(out.substr(start, end - start)), "every entry line has the 11 columns");
    start = end + 2;
  }

  fuzz::Require(Generate(*UsedRecord(), bytes) == result, "a record read before gives the same file");
  // Bytes that already hold a CR are left out, since putting another before the LF would turn CR
  // LF into CR CR LF, which is a different text.
  if (bytes.find('\r') == std::string_view::npos) {
    std::string crlf;
    for (char c : bytes) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    // Uses the record of the first run again, so this also covers reading twice into the same
    // record.
    fuzz::Require(Generate(*record, crlf) == result, "CR LF line ends read as LF ones");
  }
  return 0;
}
