// The controls of a form: labels, buttons and rich-edit boxes. Every change
// of a property is passed on to the backend, so a toolkit can mirror it.
#pragma once

#include <string>
#include <string_view>

#include "platform/forms/component.h"

namespace platform::forms {

// The properties a form description gives a control.
struct ControlProperties {
  std::string text{};  // caption of a label or button, contents of a box
  std::string hint{};
  bool show_hint = false;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool visible = true;
  int tab_order = -1;  // -1: not reached with the Tab key
  bool bold = false;
};

class TControl : public TComponent {
 public:
  enum class Kind { Label, Button, RichEdit };

  TControl(TForm& owner, std::string name, ControlProperties properties)
      : TComponent(owner, std::move(name)), p_(std::move(properties)) {}

  virtual Kind GetKind() const = 0;

  // The caption of a label or button, or the whole text of a box.
  void SetText(std::string_view text);
  const std::string& GetText() const { return p_.text; }

  void SetHint(std::string_view hint);
  const std::string& GetHint() const { return p_.hint; }
  void SetShowHint(bool show);
  bool GetShowHint() const { return p_.show_hint; }

  void SetBounds(int left, int top, int width, int height);
  int GetLeft() const { return p_.left; }
  int GetTop() const { return p_.top; }
  int GetWidth() const { return p_.width; }
  int GetHeight() const { return p_.height; }

  void SetVisible(bool visible);
  bool GetVisible() const { return p_.visible; }

  void SetTabOrder(int tab_order);
  int GetTabOrder() const { return p_.tab_order; }

  void SetBold(bool bold);
  bool GetBold() const { return p_.bold; }

 protected:
  void Changed();

 private:
  ControlProperties p_;
};

// A label is sized to its caption in the form's font; its width and height
// are only what the description was drawn with.
class TLabel : public TControl {
 public:
  using TControl::TControl;
  Kind GetKind() const override { return Kind::Label; }
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  Kind GetKind() const override { return Kind::Button; }

  // What a click does: runs OnClick with the button as sender.
  void Click();

  TNotifyEvent OnClick;
};

class TRichEdit : public TControl {
 public:
  TRichEdit(TForm& owner, std::string name, ControlProperties properties, bool multi_line)
      : TControl(owner, std::move(name), std::move(properties)), multi_line_(multi_line) {}
  Kind GetKind() const override { return Kind::RichEdit; }
  // One line high boxes show a single line of text.
  bool GetMultiLine() const { return multi_line_; }

 private:
  bool multi_line_;
};

}  // namespace platform::forms
