// Texts as JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace common {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF).
bool IsUtf8(std::string_view text);

// `text` with each byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD, as Widen does.
std::string ValidUtf8(std::string_view text);

// Appends the UTF-8 text `utf8` (well-formed: see ValidUtf8) to `out` as a
// JSON string, in quotes. '"' and '\' are escaped, and so is every character
// that could end or break a line or drive a terminal: U+0000 to U+001F (as
// \b \t \n \f \r where JSON has those, else \u00xx), U+007F to U+009F, U+2028
// and U+2029 (\u007f, \u2028, lower-case hex). Everything else is copied as
// it is.
void AppendJsonString(std::string& out, std::string_view utf8);

// Appends the bytes of `bytes` to `out` as lower-case hex, two digits each.
void AppendHex(std::string& out, std::string_view bytes);

}  // namespace common
