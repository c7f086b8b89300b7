// The lines of a data file, composed in the record while a report is read.
#pragma once

#include "data_conv/data_conv_record.h"

namespace data_conv {

inline constexpr const char* kDataFileTitle = "DATA FILE - Version 4.0\n";
inline constexpr const char* kCompoundTitle = "COMPOUND\n";

// HeaderLines 0 to 4 from the four header values.
void ComposeHeaderLines(DataConvRecord& record);

// ResultLines[entry]: CompoundName, tab, NumberText, tab, TokenText.
void ComposeResultLine(DataConvRecord& record, int entry);

}  // namespace data_conv
