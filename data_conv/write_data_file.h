#pragma once

#include "data_conv/data_conv_record.h"
#include "platform/backend.h"

namespace data_conv {

// Writes HeaderLines 0 to 4 and ResultLines 0 to ResultLineCount - 1 into
// DestinationFolder, named after InputFiles[CurrentFile]. A failure shows the
// "FileError" box and leaves any file of that name as it was.
void WriteDataFile(DataConvRecord& record, platform::Backend& ui);

}  // namespace data_conv
