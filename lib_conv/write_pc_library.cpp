/*
 * Turns a filled library record into a tab-separated text file under a fixed title line. The
 * interactive route derives a default name, asks for the target and then uses the same private
 * writer as the two direct routes, which differ only in whether a file already at the target must
 * pass the title check. Rules on what may be replaced are given to the writer before any line, and
 * the commit comes last.
 */
#include "lib_conv/write_pc_library.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "common/numbers.h"
#include "common/files/raw_file.h"
#include "common/files/text_file_writer.h"
#include "lib_conv/default_library_name.h"
#include "platform/backend/file_error_box.h"

namespace lib_conv {

namespace {

constexpr const char* kTitleLine = "COMPOUND LIBRARY\n";
constexpr const char* kNoFileText = "Please correct entry error(s)and try again.(002)";

// One entry line: 11 tab-separated columns, ValuesB before ValuesA.
std::string EntryLine(const LibraryRecord& record, std::size_t slot) {
  std::string line = record.CompoundNames[slot];
  // Only the value 1 makes a surrogate; any other flag is written as an analyte.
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

void WritePcLibrary(LibraryRecord& record, const AskOutputName& ask, platform::Backend& ui) {
  // Has to come before the question, which offers the name this step stores in the record.
  MakeDefaultLibraryName(record);
  const std::optional<std::string> target = ask(record.DefaultLibraryName);
  if (!target) {
    ui.MessageBox(kNoFileText, common::kMessageCaption, platform::MB_OK);
    return;
  }
  WritePcLibraryFile(record, *target, ui);
}

bool IsPcLibrary(const std::string& path) {
  const int fd = common::raw_file::OpenForReading(path);
  if (fd == common::raw_file::kInvalid) return false;
  constexpr std::string_view kTitle = "COMPOUND LIBRARY";
  char start[kTitle.size() + 2] = {};
  const long long read = common::raw_file::Read(fd, start, sizeof start);
  common::raw_file::Close(fd);
  // The title has 16 characters, so 17 bytes are the least that can hold it and an LF. A file with
  // the bare title and no line end is refused here, before the index below could pass the end.
  if (read < static_cast<long long>(kTitle.size()) + 1) return false;
  const std::string_view first(start, static_cast<std::size_t>(read));
  return first.starts_with(kTitle) && (first[kTitle.size()] == '\n' || first.substr(kTitle.size()).starts_with("\r\n"));
}

namespace {

bool WriteFile(const LibraryRecord& record, const std::string& path, platform::Backend& ui, bool only_over_library) {
  try {
    common::TextFileWriter writer(path);
    // The method library read is never replaced by what was read from it.
    writer.NeverReplace(record.LibraryPath, "it is the method library itself");
    if (only_over_library) writer.ReplaceOnly(IsPcLibrary, "it is not a PC library");
    writer.Write(kTitleLine);
    // A count of 3 writes slots 1 and 2; 0 or 1 leaves just the title line. The cap keeps the slot
    // within the arrays.
    const int end = std::min(record.CompoundCount, static_cast<std::int32_t>(kLibrarySlots));
    for (int slot = 1; slot < end; ++slot) writer.Write(EntryLine(record, static_cast<std::size_t>(slot)));
    // An exception from any earlier line skips this call and ends in the error box.
    writer.Commit();
    return true;
  } catch (...) {
    platform::ShowFileError(ui, path);
    return false;
  }
}

}  // namespace

bool WritePcLibraryFile(const LibraryRecord& record, const std::string& path, platform::Backend& ui) {
  return WriteFile(record, path, ui, false);
}

bool WritePcLibraryFileOverLibrary(const LibraryRecord& record, const std::string& path, platform::Backend& ui) {
  return WriteFile(record, path, ui, true);
}

}  // namespace lib_conv
