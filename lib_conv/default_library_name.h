#pragma once

#include <string>

#include "lib_conv/library_record.h"

namespace lib_conv {

// HPchem\1\Methods\All.m\8261dir\lib8261.ini gives HPchem\1\Methods\All.txt.
std::string DefaultLibraryNameFor(const std::string& library_path);

// Copies LibraryPath into PathWork and stores the derived name in
// DefaultLibraryName.
void MakeDefaultLibraryName(LibraryRecord& record);

}  // namespace lib_conv
