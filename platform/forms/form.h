// A top-level window: its caption, bounds, font, visibility and the
// components it owns. A form is built in its constructor from its
// description; the application then announces it to the backend and runs
// its OnCreate handler.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/forms/component.h"
#include "platform/forms/control.h"

namespace platform::forms {

class TApplication;

// What a close request (the title bar's close button) ends in.
enum class TCloseAction { caNone, caHide };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TDropFilesEvent = std::function<void(TObject* Sender, const std::vector<std::string>& Files)>;

class TForm : public TObject {
 public:
  TForm(TApplication& application, std::string name);
  ~TForm() override;

  const std::string& GetName() const { return name_; }
  TApplication& Application() const { return application_; }

  void SetCaption(std::string_view caption);
  const std::string& GetCaption() const { return caption_; }

  // Outer bounds of the window, frame included.
  void SetBounds(int left, int top, int width, int height);
  int GetLeft() const { return left_; }
  int GetTop() const { return top_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

  // A negative height is the character height in pixels.
  void SetFont(std::string_view name, int height);
  const std::string& GetFontName() const { return font_name_; }
  int GetFontHeight() const { return font_height_; }

  void SetVisible(bool visible);
  bool GetVisible() const { return visible_; }

  // The controls in the order the description creates them.
  const std::vector<TControl*>& Controls() const { return controls_; }
  // The control of that name, or nullptr.
  TControl* FindControl(std::string_view name) const;

  // A request to close the window: OnClose may change the default action.
  // Hiding the main form ends the application.
  void Close();

  // Files dropped onto the window, in drop order.
  void DropFiles(const std::vector<std::string>& files);
  bool AcceptsDroppedFiles() const { return static_cast<bool>(OnDropFiles); }

  TNotifyEvent OnCreate;
  TCloseEvent OnClose;
  TDropFilesEvent OnDropFiles;

  // Called by the application once the form is built: the backend learns of
  // it, then OnCreate runs.
  void DoCreate();

  // Called by the controls whenever one of their properties changes.
  void ControlChanged(TControl& control);

 protected:
  // Creates a control owned by this form from its properties; returns it.
  template <class T, class... Extra>
  T* Make(std::string name, ControlProperties properties, Extra&&... extra) {
    auto control = std::make_unique<T>(*this, std::move(name), std::move(properties), std::forward<Extra>(extra)...);
    T* made = control.get();
    controls_.push_back(made);
    components_.push_back(std::move(control));
    return made;
  }

  // Creates any other component (a dialog) owned by this form.
  template <class T>
  T* MakeComponent(std::string name) {
    auto component = std::make_unique<T>(*this, std::move(name));
    T* made = component.get();
    components_.push_back(std::move(component));
    return made;
  }

 private:
  void FormChanged();

  TApplication& application_;
  std::string name_;
  std::string caption_;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string font_name_ = "MS Sans Serif";
  int font_height_ = -11;
  bool visible_ = false;
  bool announced_ = false;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::vector<TControl*> controls_;
};

}  // namespace platform::forms
