// The application object: creates and owns the forms, runs the message loop
// and shows message boxes and exceptions. TScreen is the mouse pointer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/forms/exception.h"
#include "platform/forms/form.h"

namespace platform::forms {

class TScreen {
 public:
  explicit TScreen(Backend& backend) : backend_(backend) {}
  int GetCursor() const { return backend_.Cursor(); }
  void SetCursor(int cursor) { backend_.SetCursor(cursor); }

 private:
  Backend& backend_;
};

class TApplication {
 public:
  // `title` is the caption of the exception box.
  TApplication(Backend& backend, std::string title);
  // Frees the forms, the last created first, and sets the variables that
  // CreateForm filled back to nullptr.
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize();

  // Builds a form of class T, stores it in `reference`, keeps it and runs its
  // creation handler. The first form created is the main form.
  template <class T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>(*this);
    T* created = form.get();
    reference = created;
    Adopt(std::move(form), [&reference] { reference = nullptr; });
  }

  // Shows the main form and runs the message loop until the main form is
  // closed.
  void Run();
  // Ends the message loop.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // An error box with the exception's message.
  void ShowException(const Exception& exception);
  // Inside a catch block: shows the exception being handled (a message-less
  // box for one that carries no message).
  void HandleException();
  // Runs one event as the message loop does: a failure that leaves it is
  // shown, and the loop goes on.
  void Dispatch(const std::function<void()>& event);

  // A modal box without an icon; returns IDOK or IDCANCEL.
  int MessageBox(std::string_view text, std::string_view caption, int flags);

  TForm* MainForm() const { return main_form_; }
  const std::vector<TForm*>& Forms() const { return forms_; }
  TScreen& Screen() { return screen_; }
  Backend& GetBackend() const { return backend_; }

 private:
  void Adopt(std::unique_ptr<TForm> form, std::function<void()> forget);

  Backend& backend_;
  std::string title_;
  TScreen screen_;
  std::vector<std::unique_ptr<TForm>> owned_;
  std::vector<std::function<void()>> forget_;
  std::vector<TForm*> forms_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
};

}  // namespace platform::forms
