/*
 * Converts between UTF-8 and wide strings one code point at a time. Widen loops over DecodeUtf8,
 * which moves the index itself, and splits points into surrogate pairs where wchar_t has two
 * bytes; Narrow joins such pairs and passes each point to AppendUtf8. No state is kept between
 * calls.
 */
#include "common/utf8.h"

#include <cstdint>

namespace common {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at `text[i]`; advances `i` past it. A malformed
// sequence yields U+FFFD and consumes one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t length = 0;
  char32_t point = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, smallest = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // Must come before the loop below, which reads up to length - 1 bytes past the lead.
  if (text.size() - i < length) {
    ++i;
    return kReplacement;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(i + k);
    // Skipping the lead alone lets the offending byte be decoded afresh: E2 41 gives U+FFFD, then
    // 'A'.
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    point = (point << 6) | (next & 0x3F);
  }
  // An overlong form has a valid bit pattern but too small a value: C0 80 decodes to 0, below
  // 0x80.
  if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return point;
}


}  // namespace

// The lead byte takes the top bits, each later byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

std::wstring Widen(std::string_view utf8) {
  std::wstring out;
  // Enough for the whole result, as no sequence yields more units than it has bytes.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t point = DecodeUtf8(utf8, i);
    if (point >= 0x10000 && sizeof(wchar_t) == 2) {
      // U+1F600 leaves 0xF600, giving D83D and then DE00.
      out += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(point);
    }
  }
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    auto point = static_cast<char32_t>(static_cast<std::uint32_t>(utf16[i]));
    if (sizeof(wchar_t) == 2 && point >= 0xD800 && point <= 0xDFFF) {
      // The length test guards the look at the next unit; a low surrogate coming first never
      // pairs.
      const bool paired = point < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
      if (paired) {
        // The increment consumes the second unit, so the loop does not meet it again as unpaired.
        point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<char32_t>(utf16[++i]) - 0xDC00);
      } else {
        point = kReplacement;
      }
    } else if (point > 0x10FFFF) {
      point = kReplacement;
    }
    AppendUtf8(out, point);
  }
  return out;
}

}  // namespace common
