#include "platform/forms/dialogs.h"

#include <optional>

#include "common/files/path_text.h"
#include "platform/forms/application.h"
#include "platform/forms/form.h"

namespace platform::forms {

FileDialogRequest::Kind TOpenDialog::DialogKind() const {
  return (Options & ofPickFolder) != 0 ? FileDialogRequest::Kind::Folder : FileDialogRequest::Kind::Open;
}

bool TOpenDialog::Execute() {
  FileDialogRequest request;
  request.kind = DialogKind();
  request.title = Title;
  request.filter = Filter;
  request.file_name = FileName;
  request.default_ext = DefaultExt;
  request.options = Options;
  const std::optional<std::string> answer = Owner().Application().GetBackend().RunFileDialog(request);
  if (!answer) return false;
  if (request.kind != FileDialogRequest::Kind::Folder) {
    FileName = *answer;
    return true;
  }
  // A folder picked gives the folder and the preset name, as an open dialog
  // left in the folder does; the folder may end in either separator.
  std::string picked = *answer;
  if (!common::EndsInPathSeparator(picked)) picked += common::SeparatorFor(picked);
  FileName = picked + std::string(common::NamePart(FileName));
  return true;
}

}  // namespace platform::forms
