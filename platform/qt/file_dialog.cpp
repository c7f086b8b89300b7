/*
 * Runs a QFileDialog from a backend request and returns the chosen path with native separators.
 * Run sets the dialog up through Configure, shows it and hands a confirmed answer to Remember. The
 * folder kept there is where a later dialog opens when its preset names no existing folder. A
 * cancelled dialog leaves that folder as it was.
 */
#include "platform/qt/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/qt/name_filters.h"
#include "platform/qt/qt_text.h"

namespace platform::qt {

namespace {

void Configure(QFileDialog& dialog, const FileDialogRequest& request, const QString& last_folder) {
  switch (request.kind) {
    case FileDialogRequest::Kind::Open:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode((request.options & ofFileMustExist) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      break;
    case FileDialogRequest::Kind::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      // Qt asks before overwriting unless told not to, so the option is the reverse of
      // ofOverwritePrompt.
      dialog.setOption(QFileDialog::DontConfirmOverwrite, (request.options & ofOverwritePrompt) == 0);
      if (!request.default_ext.empty()) dialog.setDefaultSuffix(ToQString(request.default_ext));
      break;
    case FileDialogRequest::Kind::Folder:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  if (request.kind != FileDialogRequest::Kind::Folder && !request.filter.empty()) {
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(NameFilters(request.filter));
  }

  // Where it opens: the preset's own folder, else the folder last used.
  const QString preset = ToQString(request.file_name);
  // QFileInfo resolves a bare name such as "report.txt" against the working directory, which
  // normally exists. Without the separator test below, such a preset would open there and the last
  // folder would be passed over.
  const QFileInfo preset_info(preset);
  const bool preset_has_folder = preset.contains(QLatin1Char('/')) || preset.contains(QDir::separator());
  if (preset_has_folder && preset_info.absoluteDir().exists()) {
    dialog.setDirectory(preset_info.absolutePath());
  } else if (!last_folder.isEmpty()) {
    dialog.setDirectory(last_folder);
  }
  // A folder dialog gets no name to select; TOpenDialog::Execute adds the preset's name to the
  // picked folder afterwards.
  if (request.kind != FileDialogRequest::Kind::Folder && !preset_info.fileName().isEmpty()) {
    dialog.selectFile(preset_info.fileName());
  }
}

}  // namespace

void FileDialogs::Remember(const FileDialogRequest& request, const std::string& answer) {
  const QString path = ToQString(answer);
  // A confirmed file "/out/a.txt" leaves "/out" as the last folder, while a picked folder is kept
  // whole.
  last_folder_ = request.kind == FileDialogRequest::Kind::Folder ? path : QFileInfo(path).absolutePath();
}

std::optional<std::string> FileDialogs::Run(QWidget* parent, const FileDialogRequest& request) {
  QFileDialog dialog(parent, ToQString(request.title));
  dialog.setWindowModality(Qt::ApplicationModal);
  Configure(dialog, request, last_folder_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  // An accepted dialog without a path counts as cancelled, so an answer is never an empty string.
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  std::string answer = FromQString(QDir::toNativeSeparators(chosen.front()));
  Remember(request, answer);
  return answer;
}

}  // namespace platform::qt
