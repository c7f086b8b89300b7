// UTF-8, the program's own encoding, to UTF-16 and back.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Neither fails: a byte that is not part of a UTF-8 sequence becomes U+FFFD
// on the way in, and an unpaired surrogate becomes U+FFFD on the way out.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// Appends the code point `point` (at most U+10FFFF) to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t point);

}  // namespace common
