/*
 * Owns the forms, runs the message loop and turns exceptions that escape an event into message
 * boxes. Adopt appends to three vectors in step and the destructor pops them together, so equal
 * positions belong to the same form. Dispatch passes a failure to HandleException, which rethrows
 * it to pick the message.
 */
#include "platform/forms/application.h"

#include <exception>
#include <utility>

namespace platform::forms {

TApplication::TApplication(Backend& backend, std::string title)
    : backend_(backend), title_(std::move(title)), screen_(backend) {}

TApplication::~TApplication() {
  while (!owned_.empty()) {
    // Runs while the form still exists, so the caller's pointer is already null when the form is
    // destroyed.
    forget_.back()();
    forget_.pop_back();
    forms_.pop_back();
    owned_.pop_back();
  }
}

void TApplication::Initialize() { terminated_ = false; }

void TApplication::Adopt(std::unique_ptr<TForm> form, std::function<void()> forget) {
  TForm* adopted = form.get();
  owned_.push_back(std::move(form));
  forget_.push_back(std::move(forget));
  forms_.push_back(adopted);
  if (main_form_ == nullptr) main_form_ = adopted;
  // Comes last, so the creation handler already finds the form in Forms() and a main form set.
  adopted->DoCreate();
}

void TApplication::Run() {
  if (main_form_ == nullptr) return;
  main_form_->SetVisible(true);
  // Showing the form may already have led to Terminate, whose quit request came before any loop
  // ran.
  if (!terminated_) backend_.RunMessageLoop(*this);
}

void TApplication::Terminate() {
  terminated_ = true;
  backend_.QuitMessageLoop();
}

void TApplication::ShowException(const Exception& exception) {
  backend_.MessageBox(exception.Message(), title_, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException() {
  try {
    throw;
  } catch (const Exception& exception) {
    ShowException(exception);
  } catch (const std::exception& exception) {
    ShowException(Exception(exception.what()));
  } catch (...) {
    ShowException(Exception(""));
  }
}

void TApplication::Dispatch(const std::function<void()>& event) {
  try {
    event();
  } catch (...) {
    HandleException();
  }
}

int TApplication::MessageBox(std::string_view text, std::string_view caption, int flags) {
  return backend_.MessageBox(text, caption, flags);
}

}  // namespace platform::forms
