#include "common/json_reader.h"

#include <algorithm>
#include <array>
#include <limits>

#include "common/utf8.h"

namespace common {

namespace {

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsJsonDigit(char c) { return c >= '0' && c <= '9'; }

void SkipJsonSpace(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsJsonSpace(text[at])) ++at;
}

int JsonHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the well-formed UTF-8 sequence at `at` (a byte from 0x80
// on): 0 when it is not one, and `cut_short` when the text ends inside
// what could still become one.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, bool& cut_short) {
  cut_short = false;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range, narrowed against
  unsigned char high = 0xBF; // overlong forms, surrogates and beyond U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) {
      cut_short = true;
      return 0;
    }
    const unsigned char next = byte(i);
    if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return 0;
  }
  return length;
}

// How `text` may go on from `at` for the word `word`: 1 when it is there,
// 0 when the text ends inside it, -1 when something else is there.
int MatchJsonWord(std::string_view text, std::size_t at, std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (at + i >= text.size()) return 0;
    if (text[at + i] != word[i]) return -1;
  }
  return 1;
}

}  // namespace

bool JsonDocument::Fail(JsonError& error, std::size_t offset, bool cut_short, const char* what) {
  error.offset = offset;
  error.cut_short = cut_short;
  error.what = what;
  nodes_.clear();
  return false;
}

bool JsonDocument::ReadString(std::string_view text, std::size_t& at, JsonError& error) {
  Node& node = nodes_.back();
  node.type = JsonType::kString;
  node.text = static_cast<std::uint32_t>(texts_.size());
  ++at;  // the opening quote
  while (true) {
    const std::size_t run = at;
    while (at < text.size()) {
      const auto c = static_cast<unsigned char>(text[at]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++at;
    }
    texts_.append(text.data() + run, at - run);
    if (at >= text.size()) return Fail(error, at, true, "a string is not closed");
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"') {
      ++at;
      break;
    }
    if (c < 0x20) return Fail(error, at, false, "a control character in a string");
    if (c >= 0x80) {
      bool cut_short = false;
      const std::size_t length = Utf8SequenceAt(text, at, cut_short);
      if (length == 0) return Fail(error, at, cut_short, "a string that is not UTF-8");
      texts_.append(text.data() + at, length);
      at += length;
      continue;
    }
    // An escape.
    if (at + 1 >= text.size()) return Fail(error, at + 1, true, "a string is not closed");
    const char kind = text[at + 1];
    static constexpr std::string_view kSimple = "\"\\/bfnrt";
    static constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
    if (const auto simple = kSimple.find(kind); simple != std::string_view::npos) {
      texts_ += kMeant[simple];
      at += 2;
      continue;
    }
    if (kind != 'u') return Fail(error, at, false, "an escape that JSON has not");
    const auto read_code = [&](std::size_t from, std::uint32_t& code) -> int {
      code = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        if (from + i >= text.size()) return 0;
        const int digit = JsonHexDigit(text[from + i]);
        if (digit < 0) return -1;
        code = code * 16 + static_cast<std::uint32_t>(digit);
      }
      return 1;
    };
    std::uint32_t code = 0;
    if (const int got = read_code(at + 2, code); got <= 0) {
      return Fail(error, at, got == 0, "a \\u escape without four hex digits");
    }
    at += 6;
    if (code >= 0xDC00 && code <= 0xDFFF) return Fail(error, at - 6, false, "a lone surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
      const int backslash = MatchJsonWord(text, at, "\\u");
      if (backslash <= 0) return Fail(error, at, backslash == 0, "a lone surrogate");
      std::uint32_t low = 0;
      if (const int got = read_code(at + 2, low); got <= 0) {
        return Fail(error, at, got == 0, "a \\u escape without four hex digits");
      }
      if (low < 0xDC00 || low > 0xDFFF) return Fail(error, at, false, "a lone surrogate");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      at += 6;
    }
    AppendUtf8(texts_, code);
  }
  nodes_.back().length = static_cast<std::uint32_t>(texts_.size() - nodes_.back().text);
  return true;
}

bool JsonDocument::ReadNumber(std::string_view text, std::size_t& at, JsonError& error) {
  const std::size_t start = at;
  const auto digits = [&]() -> bool {  // one or more
    if (at >= text.size() || !IsJsonDigit(text[at])) return false;
    while (at < text.size() && IsJsonDigit(text[at])) ++at;
    return true;
  };
  const auto fail = [&]() { return Fail(error, at, at >= text.size(), "a number that is not one"); };
  if (text[at] == '-') ++at;
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (!digits()) {
    return fail();
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digits()) return fail();
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return fail();
  }
  Node& node = nodes_.back();
  node.type = JsonType::kNumber;
  node.text = static_cast<std::uint32_t>(texts_.size());
  node.length = static_cast<std::uint32_t>(at - start);
  texts_.append(text.data() + start, at - start);
  return true;
}

bool JsonDocument::KeysDiffer(std::uint32_t object, JsonError& error, std::size_t offset) {
  if (nodes_[object].size < 2) return true;
  std::vector<std::string_view> keys;
  keys.reserve(nodes_[object].size);
  for (std::uint32_t key = object + 1; key < nodes_[object].end; key = nodes_[key + 1].end) {
    keys.emplace_back(texts_.data() + nodes_[key].text, nodes_[key].length);
  }
  std::sort(keys.begin(), keys.end());
  if (std::adjacent_find(keys.begin(), keys.end()) == keys.end()) return true;
  return Fail(error, offset, false, "a key given twice in one object");
}

bool JsonDocument::Parse(std::string_view text, JsonError& error) {
  nodes_.clear();
  texts_.clear();
  error = {};
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) return Fail(error, 0, false, "a text too long");
  std::array<std::uint32_t, kMaxDepth> open{};  // the objects and arrays not yet closed
  std::size_t depth = 0;
  std::size_t at = 0;
  // What comes next: a value, or a key, or what follows a value.
  enum class Want { kValue, kKey, kAfterValue } want = Want::kValue;
  while (true) {
    SkipJsonSpace(text, at);
    if (want == Want::kValue || want == Want::kKey) {
      if (at >= text.size()) return Fail(error, at, true, want == Want::kKey ? "a key is missing" : "a value is missing");
      if (depth > 0 && want == Want::kValue) ++nodes_[open[depth - 1]].size;  // a member counts at its value
      const auto index = static_cast<std::uint32_t>(nodes_.size());
      nodes_.emplace_back();
      const char c = text[at];
      if (want == Want::kKey) {
        if (c != '"') return Fail(error, at, false, "an object's key that is not a string");
        nodes_.back().is_key = true;
        if (!ReadString(text, at, error)) return false;
        nodes_[index].end = index + 1;
        SkipJsonSpace(text, at);
        if (at >= text.size()) return Fail(error, at, true, "a key without its value");
        if (text[at] != ':') return Fail(error, at, false, "a key without ':' after it");
        ++at;
        want = Want::kValue;
        continue;
      }
      if (c == '{' || c == '[') {
        if (depth == kMaxDepth) return Fail(error, at, false, "objects and arrays nested too deep");
        nodes_.back().type = c == '{' ? JsonType::kObject : JsonType::kArray;
        open[depth++] = index;
        ++at;
        SkipJsonSpace(text, at);
        const char close = c == '{' ? '}' : ']';
        if (at < text.size() && text[at] == close) {
          ++at;
          nodes_[index].end = index + 1;
          --depth;
          want = Want::kAfterValue;
        } else {
          want = c == '{' ? Want::kKey : Want::kValue;
        }
        continue;
      }
      if (c == '"') {
        if (!ReadString(text, at, error)) return false;
      } else if (c == '-' || IsJsonDigit(c)) {
        if (!ReadNumber(text, at, error)) return false;
      } else {
        static constexpr std::array<std::pair<std::string_view, JsonType>, 3> kWords = {
            {{"null", JsonType::kNull}, {"true", JsonType::kTrue}, {"false", JsonType::kFalse}}};
        bool matched = false;
        for (const auto& [word, type] : kWords) {
          if (word.front() != c) continue;
          const int match = MatchJsonWord(text, at, word);
          if (match <= 0) return Fail(error, at, match == 0, "a word that JSON has not");
          nodes_.back().type = type;
          at += word.size();
          matched = true;
          break;
        }
        if (!matched) return Fail(error, at, false, "no value where one must be");
      }
      nodes_[index].end = index + 1;
      want = Want::kAfterValue;
      continue;
    }
    // After a value.
    if (depth == 0) {
      if (at != text.size()) return Fail(error, at, false, "more after the value");
      return true;
    }
    const std::uint32_t container = open[depth - 1];
    const bool object = nodes_[container].type == JsonType::kObject;
    if (at >= text.size()) return Fail(error, at, true, object ? "an object is not closed" : "an array is not closed");
    const char c = text[at];
    if (c == ',') {
      ++at;
      want = object ? Want::kKey : Want::kValue;
    } else if (c == (object ? '}' : ']')) {
      nodes_[container].end = static_cast<std::uint32_t>(nodes_.size());
      if (object && !KeysDiffer(container, error, at)) return false;
      ++at;
      --depth;
    } else {
      return Fail(error, at, false, object ? "neither ',' nor '}' after a member" : "neither ',' nor ']' after an element");
    }
  }
}

JsonType JsonValue::Type() const { return document_ ? document_->nodes_[node_].type : JsonType::kNull; }

std::string_view JsonValue::Text() const {
  if (!document_) return {};
  const auto& node = document_->nodes_[node_];
  if (node.type != JsonType::kString && node.type != JsonType::kNumber) return {};
  return std::string_view(document_->texts_).substr(node.text, node.length);
}

std::size_t JsonValue::Size() const { return document_ ? document_->nodes_[node_].size : 0; }

JsonValue JsonValue::First() const {
  if (!document_) return {};
  const auto& node = document_->nodes_[node_];
  if (node.size == 0) return {};
  if (node.type == JsonType::kArray) return JsonValue(document_, node_ + 1, node.end);
  if (node.type == JsonType::kObject) return JsonValue(document_, node_ + 2, node.end);
  return {};
}

JsonValue JsonValue::Next() const {
  if (!document_) return {};
  const std::uint32_t next = document_->nodes_[node_].end;
  if (next >= limit_) return {};
  return JsonValue(document_, document_->nodes_[next].is_key ? next + 1 : next, limit_);
}

std::string_view JsonValue::Key() const {
  if (!document_ || node_ == 0) return {};
  const auto& key = document_->nodes_[node_ - 1];
  if (!key.is_key) return {};
  return std::string_view(document_->texts_).substr(key.text, key.length);
}

JsonValue JsonValue::Find(std::string_view key) const {
  if (Type() != JsonType::kObject) return {};
  for (JsonValue member = First(); member.Exists(); member = member.Next()) {
    if (member.Key() == key) return member;
  }
  return {};
}

}  // namespace common
