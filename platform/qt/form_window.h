// The Qt window of one form: a top-level widget with a child widget per
// control, kept in step with the form by the backend. Clicks, close
// requests and files dropped anywhere on the window go back to the form as
// its message loop would pass them.
#pragma once

#include <QWidget>
#include <map>

#include "platform/forms/control.h"
#include "platform/forms/form.h"

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;

namespace platform::qt {

class FormWindow : public QWidget {
 public:
  explicit FormWindow(forms::TForm& form);

  void SyncForm();
  void SyncVisibility();
  void SyncControl(const forms::TControl& control);

  QWidget* WidgetOf(const forms::TControl& control) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* CreateWidget(forms::TControl& control);
  void SetTabOrder();
  void FocusFirstControl();

  forms::TForm& form_;
  std::map<const forms::TControl*, QWidget*> widgets_;
};

}  // namespace platform::qt
