/*
 * Edits, searches and trims strings and formats integers, turning 1-based positions into the
 * 0-based ones of std::string.
 */
#include "common/text.h"

#include <charconv>

namespace common {

void Delete(std::string& text, long long position, long long count) {
  const auto length = static_cast<long long>(text.size());
  if (position < 1 || position > length || count <= 0) return;
  const auto start = static_cast<std::size_t>(position - 1);
  // Comparing `count` with what is left avoids a sum that a huge count could overflow: length 5,
  // position 4 and count 9 remove 2 characters.
  const auto available = length - (position - 1);
  text.erase(start, static_cast<std::size_t>(count < available ? count : available));
}

std::size_t LastDelimiter(std::string_view delimiters, std::string_view text) {
  const auto found = text.find_last_of(delimiters);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return std::string(text.substr(0, end));
}

std::string IntToText(std::int32_t value) {
  std::string text;
  IntToText(value, text);
  return text;
}

void IntToText(std::int32_t value, std::string& text) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.assign(digits, result.ptr);
}

}  // namespace common
