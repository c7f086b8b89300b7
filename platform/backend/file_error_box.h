// The "FileError" box for a failure being handled.
#pragma once

#include <string_view>

#include "platform/backend/backend.h"

namespace platform {

// Inside a catch block: shows the "FileError" box for the failure being
// handled, naming the file it concerns, or `path` when it names none.
void ShowFileError(Backend& ui, std::string_view path);

}  // namespace platform
