// The header part of a report: the Data File, Acq On and Sample lines, known
// by the 11 characters in columns 2 to 12.
#pragma once

#include <string_view>

#include "data_conv/data_conv_record.h"

namespace data_conv {

// Each takes the columns of one header line (without its line feed) and
// stores its value when the key matches exactly.
void ParseDataFileLine(DataConvRecord& record, std::string_view line);
void ParseAcqOnLine(DataConvRecord& record, std::string_view line);
void ParseSampleLine(DataConvRecord& record, std::string_view line);

// Rewrites AcqOnText, "9 Mar 2006  10:15", as "3/9/2006 10:15".
void ReformatAcqDate(DataConvRecord& record);

// Hands a header line to the parser its column 2 names, if any.
void ParseHeaderLine(DataConvRecord& record, std::string_view line);

}  // namespace data_conv
