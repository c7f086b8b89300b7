#include "platform/forms/dialogs.h"

#include <optional>

#include "common/path_text.h"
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
  FileName = request.kind == FileDialogRequest::Kind::Folder ? common::JoinPath(*answer, common::NamePart(FileName)) : *answer;
  return true;
}

}  // namespace platform::forms
