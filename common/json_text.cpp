/*
 * Appends text as JSON string literals or bytes as hex to a caller's string, and checks or repairs
 * UTF-8 by a conversion to wide characters and back. AppendJsonString finds the longer characters
 * it must escape by their lead bytes, so it relies on the well-formed input that ValidUtf8 gives.
 * Nothing is kept between calls, and what the output string already holds stays.
 */
#include "common/json_text.h"

#include <algorithm>

#include "common/utf8.h"

namespace common {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendEscape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(code >> shift) & 0xf];
}

}  // namespace

// The round trip through UTF-16 (or UTF-32) keeps well-formed UTF-8 as it is
// and turns each stray byte into the three bytes of U+FFFD.
std::string ValidUtf8(std::string_view text) { return Narrow(Widen(text)); }

bool IsUtf8(std::string_view text) {
  // Pure ASCII, the empty text included, is settled here without the cost of two conversions.
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  return std::all_of(text.begin(), text.end(), ascii) || ValidUtf8(text) == text;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    // Gives 0 past the end, which none of the tests below accepts, so a lead byte that ends the
    // text is copied.
    const auto next = [&](std::size_t k) { return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0u; };
    switch (byte) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7f) {
      AppendEscape(out, byte);
    } else if (byte == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {  // U+0080 to U+009F
      AppendEscape(out, next(1));
      ++i;
    } else if (byte == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) {  // U+2028, U+2029
      AppendEscape(out, 0x2000u | (next(2) - 0x80u));
      i += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  out += '"';
}

void AppendHex(std::string& out, std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xf];
  }
}

}  // namespace common
