// The GDI font of a form: the named face at the given character height, in
// regular and bold weight. GDI's font mapper stands in a similar face where
// the named one is missing.
#pragma once

#include "platform/win32/handles.h"

#include <string>

namespace platform::win32 {

class FormFont {
 public:
  FormFont() = default;
  ~FormFont();
  FormFont(const FormFont&) = delete;
  FormFont& operator=(const FormFont&) = delete;

  // A negative height is the character height, a positive one the cell
  // height, in pixels at 96 dots per inch; `dpi` scales it.
  void Set(const std::string& name, int height, int dpi);
  HFONT Regular() const { return regular_; }
  HFONT Bold() const { return bold_; }

 private:
  void Release();

  HFONT regular_ = nullptr;
  HFONT bold_ = nullptr;
};

}  // namespace platform::win32
