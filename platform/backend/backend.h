// What the program needs of a windowing toolkit. The window logic talks only
// to this interface; a headless backend (tests), a console backend (batch
// command) and the windowing backends, Qt and Win32 (the real windows),
// implement it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

namespace forms {
class TApplication;
class TControl;
class TForm;
}  // namespace forms

// Buttons of a message box.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_BUTTONS = 0xF;  // the part of the flags naming the buttons
// An error box (the application's exception box) carries the stop icon.
inline constexpr int MB_ICONSTOP = 0x10;

// Answers of a message box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The busy pointer and the normal one.
inline constexpr int crDefault = 0;
inline constexpr int crHourGlass = -11;

// Options of a file dialog (bits of FileDialogRequest::options). None set
// means: any name may be given, and an existing file is replaced without
// asking.
inline constexpr int ofOverwritePrompt = 0x1;
inline constexpr int ofFileMustExist = 0x2;
inline constexpr int ofEnableSizing = 0x4;
// An open dialog that picks a folder instead of a file.
inline constexpr int ofPickFolder = 0x8;

// What a file dialog is asked to show.
struct FileDialogRequest {
  enum class Kind { Open, Save, Folder };
  Kind kind = Kind::Open;
  std::string title{};
  std::string filter{};       // "Label|pattern|Label|pattern"
  std::string file_name{};    // preset name
  std::string default_ext{};  // without the dot
  int options = 0;            // of... bits
};

class Backend {
 public:
  virtual ~Backend() = default;

  // A modal box without an icon; returns IDOK or IDCANCEL.
  virtual int MessageBox(std::string_view text, std::string_view caption, int buttons) = 0;

  // The "FileError" box of a failed operation on the file `path`, for the
  // system's `reason`. A window shows the box's own text alone; a console
  // adds which file and why.
  virtual int FileErrorBox(std::string_view path, std::string_view reason);

  // A modal file dialog: the path confirmed, or nothing when cancelled.
  virtual std::optional<std::string> RunFileDialog(const FileDialogRequest& request) = 0;

  // The application-wide mouse pointer.
  virtual int Cursor() const = 0;
  virtual void SetCursor(int cursor) = 0;

  // Windows. The forms layer reports what a toolkit must mirror; a backend
  // without a screen may ignore all of it.
  virtual void FormCreated(forms::TForm& /*form*/) {}
  virtual void FormDestroyed(forms::TForm& /*form*/) {}
  virtual void FormChanged(forms::TForm& /*form*/) {}  // caption, bounds
  virtual void FormVisibilityChanged(forms::TForm& /*form*/) {}
  virtual void ControlChanged(forms::TControl& /*control*/) {}

  // Runs the message loop until QuitMessageLoop; without a screen there is
  // no loop and it returns at once.
  virtual void RunMessageLoop(forms::TApplication& /*application*/) {}
  virtual void QuitMessageLoop() {}
};

}  // namespace platform
