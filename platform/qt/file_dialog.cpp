#include "platform/qt/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <deque>
#include <utility>

#include "platform/qt/name_filters.h"
#include "platform/qt/qt_text.h"

namespace platform::qt {

namespace {

std::deque<std::optional<std::string>>& Names() {
  static std::deque<std::optional<std::string>> names;
  return names;
}

std::vector<FileDialogRequest>& Answered() {
  static std::vector<FileDialogRequest> answered;
  return answered;
}

// The folder last used by a confirmed dialog during this run.
QString& LastFolder() {
  static QString folder;
  return folder;
}

void Remember(const FileDialogRequest& request, const std::string& answer) {
  const QString path = ToQString(answer);
  LastFolder() = request.kind == FileDialogRequest::Kind::Folder ? path : QFileInfo(path).absolutePath();
}

void Configure(QFileDialog& dialog, const FileDialogRequest& request) {
  switch (request.kind) {
    case FileDialogRequest::Kind::Open:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode((request.options & ofFileMustExist) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      break;
    case FileDialogRequest::Kind::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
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
  const QFileInfo preset_info(preset);
  const bool preset_has_folder = preset.contains(QLatin1Char('/')) || preset.contains(QDir::separator());
  if (preset_has_folder && preset_info.absoluteDir().exists()) {
    dialog.setDirectory(preset_info.absolutePath());
  } else if (!LastFolder().isEmpty()) {
    dialog.setDirectory(LastFolder());
  }
  if (request.kind != FileDialogRequest::Kind::Folder && !preset_info.fileName().isEmpty()) {
    dialog.selectFile(preset_info.fileName());
  }
}

}  // namespace

void SetNextFileName(std::optional<std::string> name) { Names().push_back(std::move(name)); }

std::vector<FileDialogRequest> TakeAnsweredDialogs() { return std::exchange(Answered(), {}); }

void ResetFileDialogSeam() {
  Names().clear();
  Answered().clear();
  LastFolder().clear();
}

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogRequest& request) {
  if (!Names().empty()) {
    std::optional<std::string> name = std::move(Names().front());
    Names().pop_front();
    Answered().push_back(request);
    if (!name || name->empty()) return std::nullopt;
    Remember(request, *name);
    return name;
  }

  QFileDialog dialog(parent, ToQString(request.title));
  dialog.setWindowModality(Qt::ApplicationModal);
  Configure(dialog, request);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  std::string answer = FromQString(QDir::toNativeSeparators(chosen.front()));
  Remember(request, answer);
  return answer;
}

}  // namespace platform::qt
