#include "common/json_object.h"

#include <algorithm>

#include "common/json_text.h"

namespace common {

void JsonObject::Key(std::string_view key) {
  if (text_.size() > 1) text_ += ',';
  AppendJsonString(text_, key);
  text_ += ':';
}

JsonObject& JsonObject::Member(std::string_view key, std::string_view value) {
  Key(key);
  text_ += value;
  return *this;
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view text) {
  Key(key);
  if (IsUtf8(text)) {
    AppendJsonString(text_, text);
    return *this;
  }
  AppendJsonString(text_, ValidUtf8(text));
  Key(std::string(key) + "_hex");
  text_ += '"';
  AppendHex(text_, text);
  text_ += '"';
  return *this;
}

JsonObject& JsonObject::Texts(std::string_view key, const std::vector<std::string>& texts) {
  std::vector<bool> utf8(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) utf8[i] = IsUtf8(texts[i]);
  Key(key);
  text_ += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text_ += ',';
    AppendJsonString(text_, utf8[i] ? texts[i] : ValidUtf8(texts[i]));
  }
  text_ += ']';
  if (std::find(utf8.begin(), utf8.end(), false) == utf8.end()) return *this;
  Key(std::string(key) + "_hex");
  text_ += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text_ += ',';
    if (utf8[i]) {
      text_ += "null";
    } else {
      text_ += '"';
      AppendHex(text_, texts[i]);
      text_ += '"';
    }
  }
  text_ += ']';
  return *this;
}

JsonObject& JsonObject::Plain(std::string_view key, std::optional<std::string_view> text) {
  if (!text) return Null(key);
  Key(key);
  AppendJsonString(text_, ValidUtf8(*text));
  return *this;
}

JsonObject& JsonObject::Number(std::string_view key, std::optional<long long> number) {
  return number ? Member(key, std::to_string(*number)) : Null(key);
}

}  // namespace common
