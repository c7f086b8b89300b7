/*
 * Creates a form's regular and bold GDI fonts as a pair and owns both. Set deletes the old pair
 * before making the new one, so windows still using the earlier handles must be given the new
 * ones.
 */
#include "platform/win32/form_font.h"

#include <string>

#include "common/files/native_path.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {

namespace {

HFONT Make(const std::wstring& face, int height, int weight) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  // At most 31 characters are copied; the zeroed structure supplies the ending NUL.
  face.copy(font.lfFaceName, face.size() < LF_FACESIZE - 1 ? face.size() : LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

}  // namespace

FormFont::~FormFont() { Release(); }

void FormFont::Release() {
  if (regular_ != nullptr) DeleteObject(regular_);
  if (bold_ != nullptr) DeleteObject(bold_);
  regular_ = bold_ = nullptr;
}

void FormFont::Set(const std::string& name, int height, int dpi) {
  Release();
  const std::wstring face = common::Widen(name);
  // A height of 0 counts as -11. At 192 dpi, -11 becomes -22; the sign, which selects character or
  // cell height, is kept.
  const int scaled = MulDiv(height == 0 ? -11 : height, dpi, 96);
  regular_ = Make(face, scaled, FW_NORMAL);
  bold_ = Make(face, scaled, FW_BOLD);
}

}  // namespace platform::win32
