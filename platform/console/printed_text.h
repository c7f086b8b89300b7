// Texts as the batch command prints them on standard error.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text as printed: when control characters are escaped (standard error
// on a terminal), each byte of a control character appears as \xHH, so that
// a name holding them cannot move the cursor, change colours or spoof what
// the terminal shows: bytes 0x00-0x1F and 0x7F, the C1 controls U+0080 to
// U+009F (C2 80 to C2 9F), and a byte 0x80-0x9F that is not part of a UTF-8
// character (C1 to a terminal not set to UTF-8). Otherwise the text as it is.
std::string PrintedText(std::string_view text);

// For the whole program: whether printed texts escape control characters.
void EscapeControlCharacters(bool escape);

}  // namespace platform
