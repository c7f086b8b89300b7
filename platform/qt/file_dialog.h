// Modal file dialogs, with a seam for tests: a queued name is returned at
// once, without showing the dialog, and the request is recorded instead.
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform::qt {

// Open, save or folder dialog as requested; the path confirmed, or nothing
// when cancelled. A dialog opens in the folder of its preset name, or else
// in the folder last used by any dialog during this run.
std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogRequest& request);

// The next dialog returns `name` (a file or a folder); nothing, or an
// empty name, cancels it.
void SetNextFileName(std::optional<std::string> name);
// The requests answered through the seam since the last call, in order.
std::vector<FileDialogRequest> TakeAnsweredDialogs();
// Forgets the queued names, the record and the folder last used.
void ResetFileDialogSeam();

}  // namespace platform::qt
