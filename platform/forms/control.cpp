#include "platform/forms/control.h"

#include "platform/forms/form.h"

namespace platform::forms {

void TControl::SetText(std::string_view text) {
  // Passed on even when unchanged: a box may show what the user typed, and
  // setting its text replaces that.
  p_.text = std::string(text);
  Changed();
}

void TControl::SetHint(std::string_view hint) {
  p_.hint = std::string(hint);
  Changed();
}

void TControl::SetShowHint(bool show) {
  p_.show_hint = show;
  Changed();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  p_.left = left;
  p_.top = top;
  p_.width = width;
  p_.height = height;
  Changed();
}

void TControl::SetVisible(bool visible) {
  p_.visible = visible;
  Changed();
}

void TControl::SetTabOrder(int tab_order) {
  p_.tab_order = tab_order;
  Changed();
}

void TControl::SetBold(bool bold) {
  p_.bold = bold;
  Changed();
}

void TControl::Changed() { Owner().ControlChanged(*this); }

void TButton::Click() {
  if (OnClick) OnClick(this);
}

}  // namespace platform::forms
