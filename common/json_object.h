// One JSON object written member by member, keys in the order given and
// each value escaped as common::AppendJsonString does. The commas are the
// writer's, so none can be missing or doubled.
//
// A text that is not well-formed UTF-8 (a POSIX path may hold any bytes) is
// written with each stray byte as U+FFFD, and its exact bytes follow as
// lower-case hex under the same key with "_hex" added: nothing is lost or
// made up, and the object stays valid JSON.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

class JsonObject {
 public:
  // "key":"text", with "key_hex" after it where the text is not UTF-8.
  JsonObject& Text(std::string_view key, std::string_view text);
  // "key":[...] of texts, with "key_hex":[...] after it where one of them is
  // not UTF-8: its hex, or null for each that is.
  JsonObject& Texts(std::string_view key, const std::vector<std::string>& texts);
  // "key":"text" for a text that needs no "_hex" (times, words, hex digits),
  // or null for none.
  JsonObject& Plain(std::string_view key, std::optional<std::string_view> text);
  template <std::integral Integer>
  JsonObject& Number(std::string_view key, Integer number) {
    return Member(key, std::to_string(number));
  }
  JsonObject& Number(std::string_view key, std::optional<long long> number);
  JsonObject& Bool(std::string_view key, bool value) { return Member(key, value ? "true" : "false"); }
  JsonObject& Null(std::string_view key) { return Member(key, "null"); }
  JsonObject& Object(std::string_view key, const JsonObject& object) { return Member(key, object.Done()); }

  // The object's text, from { to }.
  std::string Done() const { return text_ + '}'; }

 private:
  // "key": and the JSON text `value` after it.
  JsonObject& Member(std::string_view key, std::string_view value);
  void Key(std::string_view key);

  std::string text_ = "{";
};

}  // namespace common
