/*
 * Stands in for a screen: it writes down the calls made on it and returns without waiting for a
 * user. Where a step has a hook, the hook runs first, so one that throws leaves that step out of
 * the record.
 */
#include "platform/headless/headless_backend.h"

#include "platform/forms/form.h"

namespace platform {

std::optional<std::string> BackendRecord::TakeDialogAnswer() {
  // An empty queue and a queued cancel look the same to the caller.
  if (answers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

std::vector<std::string> BackendRecord::MessageTexts() const {
  std::vector<std::string> texts;
  for (const ShownMessage& message : messages) texts.push_back(message.text);
  return texts;
}

int HeadlessBackend::MessageBox(std::string_view text, std::string_view caption, int buttons) {
  ShownMessage message{std::string(text), std::string(caption), buttons};
  if (on_message) on_message(message);
  messages.push_back(std::move(message));
  return IDOK;
}

std::optional<std::string> HeadlessBackend::RunFileDialog(const FileDialogRequest& request) {
  if (on_dialog) on_dialog(request);
  dialogs.push_back(request);
  // The answer is taken last, so when on_dialog throws it stays queued for the next dialog.
  return TakeDialogAnswer();
}

void HeadlessBackend::SetCursor(int cursor) {
  cursor_ = cursor;
  // Setting the current cursor again is recorded too, so the history can hold repeats.
  cursor_history.push_back(cursor);
}

void HeadlessBackend::FormCreated(forms::TForm& form) {
  if (on_form_created) on_form_created(form);
  created_forms.push_back(form.GetName());
}

void HeadlessBackend::FormVisibilityChanged(forms::TForm& form) {
  visibility_log.push_back({form.GetName(), form.GetVisible()});
}

void HeadlessBackend::RunMessageLoop(forms::TApplication& application) {
  // Without a function set, the loop ends at once.
  if (message_loop) message_loop(application);
}

}  // namespace platform
