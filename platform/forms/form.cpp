/*
 * Keeps a window's state and tells the backend about changes to it. Until DoCreate sets
 * announced_, the setters only store values, so a form can set itself up in its constructor
 * without a window existing. After that, a change is reported at once, and the backend gets the
 * form or control itself rather than the new value.
 */
#include "platform/forms/form.h"

#include "platform/forms/application.h"

namespace platform::forms {

TForm::TForm(TApplication& application, std::string name) : application_(application), name_(std::move(name)) {}

TForm::~TForm() {
  // A form that was never announced is unknown to the backend, so there is nothing to take back.
  if (announced_) application_.GetBackend().FormDestroyed(*this);
}

void TForm::SetCaption(std::string_view caption) {
  caption_ = std::string(caption);
  FormChanged();
}

void TForm::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  FormChanged();
}

void TForm::SetFont(std::string_view name, int height) {
  font_name_ = std::string(name);
  font_height_ = height;
  FormChanged();
}

void TForm::SetVisible(bool visible) {
  // Setting the same value again is not reported.
  if (visible_ == visible) return;
  visible_ = visible;
  if (announced_) application_.GetBackend().FormVisibilityChanged(*this);
}

TControl* TForm::FindControl(std::string_view name) const {
  for (TControl* control : controls_) {
    if (control->GetName() == name) return control;
  }
  return nullptr;
}

void TForm::Close() {
  // OnClose starts from caHide and may change it to caNone, which leaves the window as it is.
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action == TCloseAction::caNone) return;
  if (this == application_.MainForm()) {
    application_.Terminate();
  } else {
    SetVisible(false);
  }
}

void TForm::DropFiles(const std::vector<std::string>& files) {
  if (OnDropFiles) OnDropFiles(this, files);
}

void TForm::DoCreate() {
  // Set before the calls below so that changes made in OnCreate reach the backend, which has
  // learned of the form by then.
  announced_ = true;
  application_.GetBackend().FormCreated(*this);
  if (OnCreate) OnCreate(this);
}

void TForm::ControlChanged(TControl& control) {
  if (announced_) application_.GetBackend().ControlChanged(control);
}

void TForm::FormChanged() {
  if (announced_) application_.GetBackend().FormChanged(*this);
}

}  // namespace platform::forms
