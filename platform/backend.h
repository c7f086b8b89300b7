// What the program needs of a windowing toolkit. The window logic talks only
// to this interface; a headless backend (tests), a console backend (batch
// command) and a Qt backend (the real windows) implement it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Buttons of a message box.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;

// Answers of a message box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The busy pointer and the normal one.
inline constexpr int crDefault = 0;
inline constexpr int crHourGlass = -11;

// What a file dialog is asked to show.
struct FileDialogRequest {
  enum class Kind { Open, Save, Folder };
  Kind kind = Kind::Open;
  std::string title;
  std::string filter;      // "Label|pattern|Label|pattern"
  std::string file_name;   // preset name
  std::string default_ext; // without the dot
};

class Backend {
 public:
  virtual ~Backend() = default;

  // A modal box without an icon; returns IDOK or IDCANCEL.
  virtual int MessageBox(std::string_view text, std::string_view caption, int buttons) = 0;

  // A modal file dialog: the path confirmed, or nothing when cancelled.
  virtual std::optional<std::string> RunFileDialog(const FileDialogRequest& request) = 0;

  // The application-wide mouse pointer.
  virtual int Cursor() const = 0;
  virtual void SetCursor(int cursor) = 0;
};

}  // namespace platform
