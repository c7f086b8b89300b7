// Texts as the batch command prints them on standard error.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text as printed: when control characters are escaped (standard error
// on a terminal), each byte 0x00-0x1F and 0x7F appears as \xHH, so that a
// name holding them cannot move the cursor, change colours or spoof what the
// terminal shows; otherwise the text as it is.
std::string PrintedText(std::string_view text);

// For the whole program: whether printed texts escape control characters.
void EscapeControlCharacters(bool escape);

}  // namespace platform
