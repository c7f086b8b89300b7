#include "lib_conv/write_pc_library.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "common/messages.h"
#include "common/numbers.h"
#include "common/text_file_writer.h"
#include "lib_conv/default_library_name.h"

namespace lib_conv {

namespace {

constexpr const char* kTitleLine = "COMPOUND LIBRARY\n";
constexpr const char* kNoFileText = "Please correct entry error(s)and try again.(002)";

// One entry line: 11 tab-separated columns, ValuesB before ValuesA.
std::string EntryLine(const LibraryRecord& record, std::size_t slot) {
  std::string line = record.CompoundNames[slot];
  line += record.SurrogateFlags[slot] == 1 ? "\tsurrogate\t" : "\tanalyte\t";
  line += common::FormatFixed(static_cast<double>(record.ValuesB[slot]), 5, 2);
  line += '\t';
  line += common::FormatFixed(static_cast<double>(record.ValuesA[slot]), 3, 2);
  line += "\t999.00\t999.00\t";
  line += common::FormatFixed(static_cast<double>(record.ValuesC[slot]), 5, 2);
  line += "\t99.00\t99.00\t99.00\t99.00\n";
  return line;
}

}  // namespace

void WritePcLibrary(LibraryRecord& record, platform::Backend& ui) {
  MakeDefaultLibraryName(record);

  platform::FileDialogRequest request;
  request.kind = platform::FileDialogRequest::Kind::Save;
  request.title = kSaveDialogTitle;
  request.filter = kSaveDialogFilter;
  request.file_name = record.DefaultLibraryName;
  request.default_ext = kSaveDialogDefaultExt;
  request.options = platform::ofEnableSizing;
  const std::optional<std::string> target = ui.RunFileDialog(request);
  if (!target) {
    ui.MessageBox(kNoFileText, common::kMessageCaption, platform::MB_OK);
    return;
  }

  try {
    common::TextFileWriter writer(*target);
    writer.Write(kTitleLine);
    const int end = std::min(record.CompoundCount, static_cast<std::int32_t>(kLibrarySlots));
    for (int slot = 1; slot < end; ++slot) writer.Write(EntryLine(record, static_cast<std::size_t>(slot)));
    writer.Commit();
  } catch (...) {
    ui.MessageBox(common::kFileErrorText, common::kFileErrorCaption, platform::MB_OKCANCEL);
  }
}

}  // namespace lib_conv
