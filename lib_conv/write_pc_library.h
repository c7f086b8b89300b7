#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lib_conv/library_record.h"
#include "platform/backend/backend.h"

namespace lib_conv {

inline constexpr const char* kSaveDialogTitle = "Save As";
inline constexpr const char* kSaveDialogFilter = "Library Files (*.txt)|*.txt|All Files (*.*)|*.*";
inline constexpr const char* kSaveDialogDefaultExt = "txt";

// Asks for the output file, offering `preset`: the name given, or nothing
// when the user cancelled.
using AskOutputName = std::function<std::optional<std::string>(const std::string& preset)>;

// Derives the default name, asks for the output file with it and writes the
// "COMPOUND LIBRARY" file there. A cancelled question shows the "(002)"
// message; a failed write the "FileError" box.
void WritePcLibrary(LibraryRecord& record, const AskOutputName& ask, platform::Backend& ui);

// Writes slots 1 to CompoundCount - 1 of the record as a "COMPOUND LIBRARY"
// file at `path`, which may not be the method library at LibraryPath. True
// when written; after a failure the "FileError" box has been shown and a file
// of that name is as it was.
bool WritePcLibraryFile(const LibraryRecord& record, const std::string& path, platform::Backend& ui);

// The same, where a file already at `path` is replaced only when it is a PC
// library (its first line is the "COMPOUND LIBRARY" title): any other file
// gives the "FileError" box and stays.
bool WritePcLibraryFileOverLibrary(const LibraryRecord& record, const std::string& path, platform::Backend& ui);

// Whether the file at `path` begins with the "COMPOUND LIBRARY" title line.
bool IsPcLibrary(const std::string& path);

}  // namespace lib_conv
