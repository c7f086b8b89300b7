// The data-conversion record: everything the conversion of a batch of
// reports works on. The data conversion window owns one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/fixed_text.h"

namespace data_conv {

inline constexpr int kResultLineSlots = 150;  // "COMPOUND" line and 149 rows
inline constexpr int kMaxCompoundRows = kResultLineSlots - 1;
inline constexpr int kHeaderLineSlots = 7;    // entries 0 to 4 are written
inline constexpr int kInputFileSlots = 20;    // slots 1 to 19 are used
inline constexpr int kMaxInputFiles = kInputFileSlots - 1;

struct DataConvRecord {
  std::array<std::string, kResultLineSlots> ResultLines;
  std::array<std::string, kHeaderLineSlots> HeaderLines;
  std::int32_t ScanPos = 0;
  std::int32_t FileCount = 0;
  std::string CompoundName;
  std::string FileListText;
  std::string DestinationFolder;  // ends in a path separator
  std::array<std::string, kInputFileSlots> InputFiles;
  std::int32_t ResultLineCount = 0;
  std::int32_t CurrentFile = 0;
  std::uint8_t InCompoundTable = 0;
  std::uint8_t DestinationChosen = 0;
  std::int32_t NextResultLine = 0;
  std::int32_t TokenStart = 0;
  std::int32_t TokenEnd = 0;
  common::FixedText<50> DataFileText;
  common::FixedText<50> AcqOnText;
  common::FixedText<50> SampleText;
  common::FixedText<20> MiscText;

  // What the last compound row yielded besides CompoundName.
  std::string TokenText;
  std::string NumberText;
};

}  // namespace data_conv
