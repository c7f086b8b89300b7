// Reads arbitrary bytes as a method library and writes the PC library from
// the record, as Generate PC Library does, and checks the written file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/messages.h"
#include "fuzz/scratch.h"
#include "lib_conv/read_method_library.h"
#include "lib_conv/write_pc_library.h"
#include "platform/headless/headless_backend.h"

namespace {

// The columns after the name and kind: ValuesB, ValuesA, two constants,
// ValuesC, four constants.
bool EndsLikeAnEntry(const std::string& line) {
  std::size_t tabs = 0;
  for (char c : line) tabs += c == '\t' ? 1 : 0;
  if (tabs < 10) return false;
  static const std::string kTail = "\t99.00\t99.00\t99.00\t99.00";
  return line.size() >= kTail.size() && line.compare(line.size() - kTail.size(), kTail.size(), kTail) == 0 &&
         (line.find("\tanalyte\t") != std::string::npos || line.find("\tsurrogate\t") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path library = fuzz::ScratchFolder() / "lib8261.ini";
  static const fs::path output = fuzz::ScratchFolder() / "library.txt";

  fuzz::WriteFile(library, std::string_view(reinterpret_cast<const char*>(data), size));
  fs::remove(output);

  auto record = std::make_unique<lib_conv::LibraryRecord>();
  record->LibraryPath = library.string();
  record->LibrarySelected = 1;
  platform::HeadlessBackend ui;
  ui.QueueDialogAnswer(output.string());
  lib_conv::ReadMethodLibrary(*record, ui);
  lib_conv::WritePcLibrary(*record, ui);

  fuzz::Require(record->CompoundCount >= 0 && record->CompoundCount <= lib_conv::kLibrarySlots,
                "CompoundCount stays within the slots");
  fuzz::Require(record->CompoundNames[0].empty() && record->ValuesA[0] == 0.0f && record->SurrogateFlags[0] == 0,
                "slot 0 is never filled");
  fuzz::Require(record->LibraryPath == library.string(), "LibraryPath keeps the picked file");
  fuzz::Require(ui.messages.size() <= 1, "at most the not-valid notice");
  for (const auto& message : ui.messages) {
    fuzz::Require(message.caption == common::kMessageCaption && message.text == common::NotValidText(library.string()),
                  "a readable library gives no notice but not valid");
    fuzz::Require(record->CompoundCount == 0, "a library that is not valid leaves no entry");
  }

  const std::string bytes = fuzz::ReadFile(output);
  fuzz::Require(bytes.rfind("COMPOUND LIBRARY\r\n", 0) == 0, "the PC library starts with its title");
  const std::size_t lines = fuzz::RequireCrLfLines(bytes);
  const std::size_t entries = record->CompoundCount > 1 ? static_cast<std::size_t>(record->CompoundCount - 1) : 0;
  fuzz::Require(lines == 1 + entries, "one line per stored compound after the title");

  std::size_t start = bytes.find('\n') + 1;
  for (std::size_t end = bytes.find("\r\n", start); end != std::string::npos; end = bytes.find("\r\n", start)) {
    fuzz::Require(EndsLikeAnEntry(bytes.substr(start, end - start)), "every entry line has the 11 columns");
    start = end + 2;
  }
  return 0;
}
