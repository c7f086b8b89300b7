#include "platform/forms/dialogs.h"

#include <filesystem>
#include <optional>

#include "platform/forms/application.h"
#include "platform/forms/form.h"

namespace platform::forms {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string JoinFolderAndName(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (path.empty() || !IsSeparator(path.back())) {
    path += static_cast<char>(std::filesystem::path::preferred_separator);
  }
  return path + name;
}

std::string NamePart(const std::string& path) {
  const auto last = path.find_last_of("\\/");
  return last == std::string::npos ? path : path.substr(last + 1);
}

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
  FileName = request.kind == FileDialogRequest::Kind::Folder ? JoinFolderAndName(*answer, NamePart(FileName)) : *answer;
  return true;
}

}  // namespace platform::forms
