// One row of the compound table: the name after the first ")", then the
// first field (TokenText), a field passed over, and the integer of the third
// field (NumberText).
#pragma once

#include <string_view>

#include "data_conv/data_conv_record.h"

namespace data_conv {

// A compound row has a ")" in columns 0 to 69; other lines of the table
// (titles, blank lines, legends) are not rows.
bool IsCompoundRow(std::string_view line);

// Sets CompoundName and ScanPos.
void ParseCompoundName(DataConvRecord& record, std::string_view line);

// From ScanPos on: sets TokenStart, TokenEnd, TokenText, NumberText, ScanPos.
void ParseCompoundFields(DataConvRecord& record, std::string_view line);

}  // namespace data_conv
