#pragma once

#include "lib_conv/library_record.h"
#include "platform/backend.h"

namespace lib_conv {

inline constexpr const char* kSaveDialogTitle = "Save As";
inline constexpr const char* kSaveDialogFilter = "Library Files (*.txt)|*.txt|All Files (*.*)|*.*";
inline constexpr const char* kSaveDialogDefaultExt = "txt";

// Derives the default name, asks for the output file with the save dialog
// (preset to that name) and writes the "COMPOUND LIBRARY" file. A cancelled
// dialog shows the "(002)" message; a failed write the "FileError" box.
void WritePcLibrary(LibraryRecord& record, platform::Backend& ui);

}  // namespace lib_conv
