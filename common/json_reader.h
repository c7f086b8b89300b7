// A strict reader of one JSON text (RFC 8259): one value with only white
// space around it; strings of well-formed UTF-8 whose escapes name whole
// characters (a surrogate only in a pair); no key twice in an object;
// objects and arrays at most kMaxDepth deep, read without recursion. A
// number is kept as written, digit for digit. Any bytes may come in: the
// answer is a document or the place where the text stops being JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common {

enum class JsonType : std::uint8_t { kNull, kFalse, kTrue, kNumber, kString, kArray, kObject };

// Why a text is not JSON.
struct JsonError {
  std::size_t offset = 0;  // the byte where it stops being JSON
  bool cut_short = false;  // the text ended inside the value: the start of one, maybe
  std::string what;        // "a string is not closed", ...
};

class JsonDocument;

// A value of a document, valid while the document is and holds that text.
class JsonValue {
 public:
  JsonValue() = default;  // none: Exists() is false
  JsonType Type() const;
  bool Is(JsonType type) const { return Type() == type; }
  // A string's characters (escapes made into what they stand for) or a
  // number as written; empty for the other types.
  std::string_view Text() const;
  // An object's member of that key; none (Exists() false) when there is
  // none, or when this is no object.
  JsonValue Find(std::string_view key) const;
  bool Exists() const { return document_ != nullptr; }

  // Elements of an array, members of an object, in order: First() and then
  // Next() until !Exists(). For a member, Key() is its key and the value
  // itself is the member.
  JsonValue First() const;
  JsonValue Next() const;
  std::string_view Key() const;
  std::size_t Size() const;  // elements or members

 private:
  friend class JsonDocument;
  JsonValue(const JsonDocument* document, std::uint32_t node, std::uint32_t limit)
      : document_(document), node_(node), limit_(limit) {}

  const JsonDocument* document_ = nullptr;
  std::uint32_t node_ = 0;
  std::uint32_t limit_ = 0;  // the end of the container it lies in
};

class JsonDocument {
 public:
  static constexpr std::size_t kMaxDepth = 32;

  // Reads `text`; false, with `error`, when it is not one JSON value. The
  // document keeps what it needs, so the text may go after. Buffers are
  // kept from one call to the next.
  bool Parse(std::string_view text, JsonError& error);

  JsonValue Root() const {
    return nodes_.empty() ? JsonValue() : JsonValue(this, 0, static_cast<std::uint32_t>(nodes_.size()));
  }

 private:
  friend class JsonValue;
  struct Node {
    JsonType type = JsonType::kNull;
    bool is_key = false;  // the key of the member whose value follows
    std::uint32_t size = 0;  // elements or members
    std::uint32_t end = 0;   // the node after this one's last descendant
    std::uint32_t text = 0;  // a string's or number's text in texts_
    std::uint32_t length = 0;
  };

  bool Fail(JsonError& error, std::size_t offset, bool cut_short, const char* what);
  bool ReadString(std::string_view text, std::size_t& at, JsonError& error);
  bool ReadNumber(std::string_view text, std::size_t& at, JsonError& error);
  bool KeysDiffer(std::uint32_t object, JsonError& error, std::size_t offset);

  std::vector<Node> nodes_;
  std::string texts_;
};

}  // namespace common
