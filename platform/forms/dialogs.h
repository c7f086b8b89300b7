// File dialogs of a form. Execute shows the dialog through the backend;
// after a confirmed dialog FileName holds the full path chosen, and it is the
// preset of the next Execute, so a dialog opens where it was last used.
#pragma once

#include <string>

#include "platform/backend/backend.h"
#include "platform/forms/component.h"

namespace platform::forms {

class TOpenDialog : public TComponent {
 public:
  using TComponent::TComponent;

  // True when the user confirmed, false when cancelled. With ofPickFolder
  // the user picks a folder, and FileName becomes that folder, a path
  // separator and the name part of the preset FileName ("D:\Out" and the
  // preset "Destination folder" give "D:\Out\Destination folder").
  bool Execute();

  std::string Title;
  std::string Filter;  // "Label|pattern|Label|pattern"
  std::string FileName;
  std::string DefaultExt;  // without the dot
  int Options = 0;         // platform::of... bits

 protected:
  virtual FileDialogRequest::Kind DialogKind() const;
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;

 protected:
  FileDialogRequest::Kind DialogKind() const override { return FileDialogRequest::Kind::Save; }
};

}  // namespace platform::forms
