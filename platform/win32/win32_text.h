// Texts between the program's UTF-8 strings and the W functions.
#pragma once

#include <string>
#include <string_view>

#include "common/files/native_path.h"

namespace platform::win32 {

using common::Narrow;
using common::Widen;

// A text for a Windows control: each line feed not after a CR becomes CR LF.
inline std::wstring WithCrLf(std::string_view text) {
  const std::wstring wide = Widen(text);
  std::wstring out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) out += L'\r';
    out += wide[i];
  }
  return out;
}

}  // namespace platform::win32
