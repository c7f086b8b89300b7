/*
 * Mirrors one form as a real window and sends the user's input back to it. The constructor makes a
 * child widget per control and keeps the pairs in widgets_, where later steps look them up.
 * Changes on the form side arrive through the Sync methods, which push the current values into the
 * widgets; clicks, close requests and dropped files go the other way, through the application's
 * Dispatch. The form and its controls must outlive the window, which refers to them.
 */
#include "platform/qt/form_window.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/application.h"
#include "platform/qt/form_font.h"
#include "platform/qt/qt_text.h"

namespace platform::qt {

namespace {

// A form's bounds include the frame: a sizing border of 4 pixels on every
// side and a caption bar of 19 pixels.
constexpr int kFrameWidth = 2 * 4;
constexpr int kFrameHeight = 2 * 4 + 19;

using Kind = forms::TControl::Kind;

// The local files and folders among what is dragged, in drag order.
std::vector<std::string> DroppedFiles(const QMimeData& data) {
  std::vector<std::string> files;
  for (const QUrl& url : data.urls()) {
    // A web link is skipped, so a drag of links alone gives an empty list, which callers treat as
    // no file drag.
    if (!url.isLocalFile()) continue;
    files.push_back(FromQString(QDir::toNativeSeparators(url.toLocalFile())));
  }
  return files;
}

}  // namespace

// Widgets come first: SetTabOrder and SyncForm both work on what widgets_ holds.
FormWindow::FormWindow(forms::TForm& form) : form_(form) {
  setObjectName(ToQString(form.GetName()));
  // The backend owns the window through a unique_ptr, so Qt must not delete it on close.
  setAttribute(Qt::WA_DeleteOnClose, false);
  for (forms::TControl* control : form.Controls()) widgets_[control] = CreateWidget(*control);
  SetTabOrder();
  setAcceptDrops(form.AcceptsDroppedFiles());
  SyncForm();
  setVisible(false);
}

// The widget is a child of the window, so Qt deletes it and widgets_ can keep plain pointers. The
// class chosen for a kind must match the casts in SyncControl.
QWidget* FormWindow::CreateWidget(forms::TControl& control) {
  QWidget* widget = nullptr;
  switch (control.GetKind()) {
    case Kind::Label: {
      auto* label = new QLabel(this);
      label->setTextFormat(Qt::PlainText);
      widget = label;
      break;
    }
    case Kind::Button: {
      auto* button = new QPushButton(this);
      button->setAutoDefault(false);
      auto& clicked = static_cast<forms::TButton&>(control);
      connect(button, &QPushButton::clicked, this,
              [this, &clicked] { form_.Application().Dispatch([&clicked] { clicked.Click(); }); });
      widget = button;
      break;
    }
    case Kind::RichEdit:
      if (static_cast<const forms::TRichEdit&>(control).GetMultiLine()) {
        auto* edit = new QTextEdit(this);
        edit->setAcceptRichText(false);
        edit->setTabChangesFocus(true);  // Tab moves on, as in every other control
        widget = edit;
      } else {
        widget = new QLineEdit(this);
      }
      break;
  }
  widget->setObjectName(ToQString(control.GetName()));
  // A text box would take dropped files as text; the window takes them.
  if (auto* scroll = qobject_cast<QAbstractScrollArea*>(widget)) scroll->viewport()->installEventFilter(this);
  // A scroll area gets its drags on the viewport; the filter on the widget itself covers the
  // single-line box.
  widget->installEventFilter(this);
  return widget;
}

void FormWindow::SyncForm() {
  setWindowTitle(ToQString(form_.GetCaption()));
  // Set before the controls are synced, because each starts from the window's font.
  setFont(FormFont(form_.GetFontName(), form_.GetFontHeight()));
  move(form_.GetLeft(), form_.GetTop());
  // resize takes the size without the frame: a form of 400 by 300 gives 392 by 273, and one
  // smaller than the frame still gets 1.
  resize(std::max(form_.GetWidth() - kFrameWidth, 1), std::max(form_.GetHeight() - kFrameHeight, 1));
  for (const auto& [control, widget] : widgets_) SyncControl(*control);
}

void FormWindow::SyncVisibility() {
  if (form_.GetVisible()) {
    show();
    activateWindow();
    // Applies while no child has had the focus yet; a later show keeps the user's place.
    if (focusWidget() == nullptr) FocusFirstControl();
  } else {
    hide();
  }
}

void FormWindow::SyncControl(const forms::TControl& control) {
  QWidget* widget = WidgetOf(control);
  if (widget == nullptr) return;
  const QString text = ToQString(control.GetText());
  switch (control.GetKind()) {
    case Kind::Label:
      static_cast<QLabel*>(widget)->setText(text);
      break;
    case Kind::Button:
      static_cast<QPushButton*>(widget)->setText(text);
      break;
    case Kind::RichEdit:
      if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        edit->setPlainText(text);
      } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(text);
        // setText leaves the cursor at the end, which would scroll the start of a long text out of
        // view.
        line->setCursorPosition(0);
      }
      break;
  }

  QFont font = this->font();
  font.setBold(control.GetBold());
  widget->setFont(font);
  widget->setToolTip(control.GetShowHint() ? ToQString(control.GetHint()) : QString());

  // A label is sized to its caption.
  if (control.GetKind() == Kind::Label) {
    widget->move(control.GetLeft(), control.GetTop());
    // Measured from text and font, so both must be set by now.
    widget->adjustSize();
  } else {
    widget->setGeometry(control.GetLeft(), control.GetTop(), control.GetWidth(), control.GetHeight());
  }
  widget->setVisible(control.GetVisible());
  if (control.GetTabOrder() < 0 && control.GetKind() != Kind::Label) widget->setFocusPolicy(Qt::ClickFocus);
}

QWidget* FormWindow::WidgetOf(const forms::TControl& control) const {
  const auto found = widgets_.find(&control);
  return found == widgets_.end() ? nullptr : found->second;
}

// Links neighbours pairwise, front to back. Orders A=2, B=0, C=-1, D=1 leave B, D, A, linked as B
// to D, then D to A; equal orders keep creation order.
void FormWindow::SetTabOrder() {
  std::vector<const forms::TControl*> order;
  for (const forms::TControl* control : form_.Controls()) {
    if (control->GetTabOrder() >= 0) order.push_back(control);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->GetTabOrder() < b->GetTabOrder(); });
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(WidgetOf(*order[i - 1]), WidgetOf(*order[i]));
}

void FormWindow::FocusFirstControl() {
  const forms::TControl* first = nullptr;
  for (const forms::TControl* control : form_.Controls()) {
    if (control->GetTabOrder() < 0 || !control->GetVisible()) continue;
    if (first == nullptr || control->GetTabOrder() < first->GetTabOrder()) first = control;
  }
  if (first != nullptr) WidgetOf(*first)->setFocus(Qt::TabFocusReason);
}

// Ignoring the event keeps Qt from hiding the window itself; when the form hides, that arrives
// through SyncVisibility.
void FormWindow::closeEvent(QCloseEvent* event) {
  // The form decides what a close request does; the window follows it.
  event->ignore();
  form_.Application().Dispatch([this] { form_.Close(); });
}

void FormWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (form_.AcceptsDroppedFiles() && !DroppedFiles(*event->mimeData()).empty()) event->acceptProposedAction();
}

void FormWindow::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = DroppedFiles(*event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  // The list is captured by reference, so this relies on Dispatch running the function before it
  // returns.
  form_.Application().Dispatch([this, &files] { form_.DropFiles(files); });
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // Drag enter and move events derive from QDropEvent, so one cast serves all three.
      auto* drag = static_cast<QDropEvent*>(event);
      if (DroppedFiles(*drag->mimeData()).empty()) break;
      // Files dragged over a control are the window's, whether it takes them
      // or not: never text in a box.
      if (!form_.AcceptsDroppedFiles()) {
        drag->ignore();
        return true;
      }
      if (event->type() == QEvent::Drop) {
        dropEvent(drag);
      } else {
        drag->acceptProposedAction();
      }
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace platform::qt
