#include "data_conv/write_data_file.h"

#include <algorithm>
#include <exception>

#include "common/messages.h"
#include "common/text_file_writer.h"
#include "data_conv/output_name.h"

namespace data_conv {

void WriteDataFile(DataConvRecord& record, platform::Backend& ui) {
  try {
    const std::string& report = record.InputFiles.at(static_cast<std::size_t>(record.CurrentFile));
    common::TextFileWriter writer(DataFilePath(record.DestinationFolder, report));
    for (int entry = 0; entry <= 4; ++entry) writer.Write(record.HeaderLines[static_cast<std::size_t>(entry)]);
    const int count = std::min(record.ResultLineCount, kResultLineSlots);
    for (int entry = 0; entry < count; ++entry) writer.Write(record.ResultLines[static_cast<std::size_t>(entry)]);
    writer.Commit();
  } catch (const std::exception&) {
    ui.MessageBox(common::kFileErrorText, common::kFileErrorCaption, platform::MB_OKCANCEL);
  }
}

}  // namespace data_conv
