// The Qt 6 Widgets backend: real windows for the forms, modal message boxes
// and file dialogs, the busy pointer and the Qt event loop. Needs a
// QApplication for its whole life.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/backend.h"
#include "platform/qt/file_dialog.h"

namespace platform::qt {

class FormWindow;

class QtBackend : public Backend {
 public:
  QtBackend();
  ~QtBackend() override;
  QtBackend(const QtBackend&) = delete;
  QtBackend& operator=(const QtBackend&) = delete;

  int MessageBox(std::string_view text, std::string_view caption, int buttons) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  int Cursor() const override { return cursor_; }
  void SetCursor(int cursor) override;

  void FormCreated(forms::TForm& form) override;
  void FormDestroyed(forms::TForm& form) override;
  void FormChanged(forms::TForm& form) override;
  void FormVisibilityChanged(forms::TForm& form) override;
  void ControlChanged(forms::TControl& control) override;
  void RunMessageLoop(forms::TApplication& application) override;
  void QuitMessageLoop() override;

  // The window of a form and the widget of a control (nullptr if none).
  QWidget* WindowOf(const forms::TForm& form) const;
  QWidget* WidgetOf(const forms::TControl& control) const;

 private:
  FormWindow* Find(const forms::TForm& form) const;

  std::map<const forms::TForm*, std::unique_ptr<FormWindow>> windows_;
  FileDialogs dialogs_;
  int cursor_ = crDefault;
};

}  // namespace platform::qt
