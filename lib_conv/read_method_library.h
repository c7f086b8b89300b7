#pragma once

#include "lib_conv/library_record.h"
#include "platform/backend/backend.h"

namespace lib_conv {

// Validates the method library at LibraryPath and reads its compound
// sections into slots 1 to at most 149; sets CompoundCount. Problems are
// shown in message boxes ("not valid", "FileError"), and either leaves
// CompoundCount 0; it always returns.
void ReadMethodLibrary(LibraryRecord& record, platform::Backend& ui);

}  // namespace lib_conv
