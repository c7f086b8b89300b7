// The system's file dialogs: GetOpenFileNameW and GetSaveFileNameW for
// files, the common item dialog for a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/backend/backend.h"
#include "platform/win32/handles.h"

namespace platform::win32 {

// A dialog opens in the folder of its preset name, or else in the folder
// last used by a confirmed dialog during this run.
class FileDialogs {
 public:
  // Shows the dialog modally over `owner`: the path confirmed, or nothing
  // when cancelled.
  std::optional<std::string> Run(HWND owner, const FileDialogRequest& request);

 private:
  // Takes `answer` to `request` as the folder last used.
  void Remember(const FileDialogRequest& request, const std::string& answer);

  std::string last_folder_;
};

// "Label|pattern|Label|pattern" as the dialogs take it: each label and
// pattern ended by a NUL, the list by one more. A label without a pattern
// lists every file.
std::wstring FilterList(std::string_view filter);

}  // namespace platform::win32
