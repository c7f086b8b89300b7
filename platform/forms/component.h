// The roots of the forms layer: every object an event can come from, and
// every named part of a form.
#pragma once

#include <functional>
#include <string>

namespace platform::forms {

class TForm;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// A handler receives the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A named part of a form (a control or a dialog); the form owns it.
class TComponent : public TObject {
 public:
  TComponent(TForm& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
  const std::string& GetName() const { return name_; }
  TForm& Owner() const { return owner_; }

 private:
  TForm& owner_;
  std::string name_;
};

}  // namespace platform::forms
