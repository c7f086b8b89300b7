// Text operations on 8-bit counted strings, with 1-based positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// Removes `count` characters in place from the 1-based `position`. Nothing is
// removed when the position is below 1 or beyond the length, or when count is
// 0 or less; a range running past the end removes everything from position on.
void Delete(std::string& text, long long position, long long count);

// 1-based position of the last character of `text` that is one of
// `delimiters`; 0 when none occurs.
std::size_t LastDelimiter(std::string_view delimiters, std::string_view text);

// Copy of `text` without the trailing characters whose code is 32 or less.
std::string TrimRight(std::string_view text);

// Decimal form of an integer as "%i" prints it.
std::string IntToText(std::int32_t value);
// The same into `text`, which keeps its storage.
void IntToText(std::int32_t value, std::string& text);

}  // namespace common
