// The batch command's backend: every message box becomes one line on a
// stream, "Caption: text" with each line feed of the text shown as a space;
// a "FileError" line goes on with ": ", the file and ": " and the reason.
// Dialogs are never shown: each cancels.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/backend/backend.h"
#include "platform/console/printed_text.h"

namespace platform {

class ConsoleBackend : public Backend {
 public:

  explicit ConsoleBackend(std::ostream& out) : out_(out) {}

  int MessageBox(std::string_view text, std::string_view caption, int buttons) override;
  int FileErrorBox(std::string_view path, std::string_view reason) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  int Cursor() const override { return cursor_; }
  void SetCursor(int cursor) override { cursor_ = cursor; }

  long long MessageCount() const { return message_count_; }

 private:
  std::ostream& out_;
  long long message_count_ = 0;
  int cursor_ = crDefault;
};

}  // namespace platform
