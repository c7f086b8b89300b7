// The batch command's backend: every message box becomes one line on a
// stream, "Caption: text" with each line feed of the text shown as a space;
// a "FileError" line goes on with ": ", the file and ": " and the reason.
// Dialogs are never shown: each cancels.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace platform {

// A text as printed: when control characters are escaped (standard error
// on a terminal), each byte 0x00-0x1F and 0x7F appears as \xHH, so that a
// name holding them cannot move the cursor, change colours or spoof what the
// terminal shows; otherwise the text as it is.
std::string PrintedText(std::string_view text);

class ConsoleBackend : public Backend {
 public:
  // For the whole program: whether printed texts escape control characters.
  static void EscapeControlCharacters(bool escape);

  explicit ConsoleBackend(std::ostream& out) : out_(out) {}

  int MessageBox(std::string_view text, std::string_view caption, int buttons) override;
  int FileErrorBox(std::string_view path, std::string_view reason) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  int Cursor() const override { return cursor_; }
  void SetCursor(int cursor) override { cursor_ = cursor; }

  long long MessageCount() const { return message_count_; }
  long long FileErrorCount() const { return file_error_count_; }

 private:
  std::ostream& out_;
  long long message_count_ = 0;
  long long file_error_count_ = 0;
  int cursor_ = crDefault;
};

}  // namespace platform
