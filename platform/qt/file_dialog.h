// Modal file dialogs of the Qt backend.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "platform/backend/backend.h"

namespace platform::qt {

// Open, save and folder dialogs. A dialog opens in the folder of its preset
// name, or else in the folder last used by a confirmed dialog during this run.
class FileDialogs {
 public:
  // Shows the dialog modally: the path confirmed, or nothing when cancelled.
  std::optional<std::string> Run(QWidget* parent, const FileDialogRequest& request);
  // Takes `answer` to `request` as the folder last used.
  void Remember(const FileDialogRequest& request, const std::string& answer);

 private:
  QString last_folder_;
};

}  // namespace platform::qt
