#include "lib_conv/read_method_library.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/files/line_reader.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/text.h"
#include "platform/backend/file_error_box.h"

namespace lib_conv {

namespace {

constexpr int kMarkerLineLimit = 5;      // the marker line must be one of these
constexpr int kHeaderSearchLines = 17;   // a header must come within these
constexpr int kSectionCounterLimit = 150;
constexpr int kSectionBodyLines = 15;    // lines 1 to 15 after the header
constexpr int kLastContentLine = 7;
constexpr std::size_t kFlagColumn = 10;

bool IsMarkerLine(std::string_view line) { return !line.empty() && line[0] == 'f'; }

bool IsSectionHeader(std::string_view line) { return line.size() >= 2 && line[0] == '[' && line[1] == 'c'; }

// The value of a line after its first `skip` characters, as atof reads it,
// rounded to single precision.
float ValueAfter(LibraryRecord& record, std::string_view line, long long skip) {
  record.LineText.assign(line);
  common::Delete(record.LineText, 1, skip);
  return common::ToSingle(common::ParseDecimal(record.LineText));
}

// What lines 1 to 7 of a section give.
struct SectionContent {
  std::string name;
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  std::uint8_t surrogate = 0;
};

void TakeLine(LibraryRecord& record, int number, std::string_view line, SectionContent& content) {
  switch (number) {
    case 1: {
      std::string name(line);
      common::Delete(name, 1, 5);
      content.name = common::TrimRight(name);
      break;
    }
    case 2:
      content.a = ValueAfter(record, line, 3);
      break;
    case 3:
      content.b = ValueAfter(record, line, 4);
      break;
    case 6:
      content.surrogate = line.size() > kFlagColumn && line[kFlagColumn] == 's' ? 1 : 0;
      break;
    case 7:
      content.c = ValueAfter(record, line, 6);
      break;
    default:
      break;
  }
}

// Reads until the marker line; false when the file is not a method library.
bool Validate(common::LineReader& reader) {
  std::string_view line;
  for (int count = 1;; ++count) {
    reader.ReadLine(line);
    if (count > kMarkerLineLimit || reader.Eof()) return false;
    if (IsMarkerLine(line)) return true;
  }
}

// Reads up to the search limit for a section header.
bool FindHeader(common::LineReader& reader) {
  std::string_view line;
  for (int count = 0; count < kHeaderSearchLines; ++count) {
    if (!reader.ReadLine(line)) return false;
    if (IsSectionHeader(line)) return true;
  }
  return false;
}

// Reads the sections into slots 1 and up; returns the number stored.
int ReadSections(common::LineReader& reader, LibraryRecord& record) {
  int stored = 0;
  int counter = 0;
  while (counter < kSectionCounterLimit && !reader.Eof()) {
    const int slot = ++counter;
    if (!FindHeader(reader)) break;
    if (reader.Eof() || slot == kSectionCounterLimit) break;

    SectionContent content;
    bool content_complete = false;
    std::string_view line;
    for (int number = 1; number <= kSectionBodyLines; ++number) {
      if (!reader.ReadLine(line)) break;
      TakeLine(record, number, line, content);
      if (number == kLastContentLine) content_complete = true;
    }
    // A section is kept once its last value line was read, even when the
    // file ends among the unused lines after it; one cut off earlier is not.
    if (!content_complete) break;
    const auto k = static_cast<std::size_t>(slot);
    record.CompoundNames[k] = std::move(content.name);
    record.ValuesA[k] = content.a;
    record.ValuesB[k] = content.b;
    record.ValuesC[k] = content.c;
    record.SurrogateFlags[k] = content.surrogate;
    stored = slot;
  }
  return stored;
}

}  // namespace

void ReadMethodLibrary(LibraryRecord& record, platform::Backend& ui) {
  try {
    common::LineReader reader(record.LibraryPath);
    if (!Validate(reader)) {
      ui.MessageBox(common::NotValidText(record.LibraryPath), common::kMessageCaption, platform::MB_OK);
      reader.Close();
      record.CompoundCount = 0;
      return;
    }
    reader.Rewind();
    const int stored = ReadSections(reader, record);
    reader.Close();
    // One more than the last slot stored: the writer's range 1 to
    // CompoundCount - 1 is exactly the sections read.
    record.CompoundCount = stored + 1;
  } catch (...) {
    // What earlier reads left in the slots is not this library's: nothing of
    // it is written under the new name.
    record.CompoundCount = 0;
    platform::ShowFileError(ui, record.LibraryPath);
  }
}

}  // namespace lib_conv
