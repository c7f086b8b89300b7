/*
 * Checks the JSON reader against fixed tables: what it accepts, how members are looked up, and
 * where and why it refuses a text. Accepted texts are parsed and their tree is written back by
 * Shown, so one string comparison covers types, order, keys and decoded strings. Refused texts are
 * compared by offset and by whether more input could have completed them. The two tables each run
 * through a single document, so a row also depends on Parse clearing what the row before it left.
 */
#include "common/json_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using common::JsonDocument;
using common::JsonError;
using common::JsonType;
using common::JsonValue;
using namespace std::string_literals;

// The value in a compact form of its own: strings and keys in quotes as
// they are (no escapes), numbers as written.
std::string Shown(const JsonValue& value) {
  // Walks the tree depth first through First and Next until a value no longer exists. Numbers come
  // out as their source text, so 1E-7 stays 1E-7 and a 30-digit number loses nothing, which a
  // conversion to double would hide.
  switch (value.Type()) {
    case JsonType::kNull: return "null";
    case JsonType::kFalse: return "false";
    case JsonType::kTrue: return "true";
    case JsonType::kNumber: return std::string(value.Text());
    case JsonType::kString: return "'" + std::string(value.Text()) + "'";
    case JsonType::kArray:
    case JsonType::kObject: {
      const bool object = value.Is(JsonType::kObject);
      std::string shown = object ? "{" : "[";
      for (JsonValue item = value.First(); item.Exists(); item = item.Next()) {
        // Only the opening bracket is there before the first item, so a length of 1 means no comma
        // yet: [1,2] grows as "[", "[1", "[1,2".
        if (shown.size() > 1) shown += ',';
        if (object) shown += "'" + std::string(item.Key()) + "':";
        shown += Shown(item);
      }
      return shown + (object ? "}" : "]");
    }
  }
  return "?";
}

TEST(JsonReader, ReadsEachKindOfValue) {
  struct Case {
    std::string text;
    std::string shown;
    // Counts direct children only: the object with b, a and an empty key has 3, though a holds an
    // object of its own. Scalars and empty containers have 0.
    std::size_t size = 0;  // of the root
  };
  const Case cases[] = {
      {"null", "null"},
      {" true\r\n", "true"},
      {"\tfalse ", "false"},
      {"0", "0"},
      {"-0.0e+00", "-0.0e+00"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"1E-7", "1E-7"},
      {R"("")", "''"},
      {R"("a\"b\\c\/d\b\f\n\r\t")", "'a\"b\\c/d\b\f\n\r\t'"},
      {R"("\u00e9\u00E9 \u2028 \ud83d\ude00 \u0000")", "'\xc3\xa9\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80 "s + '\0' + "'"},
      {"\"\x7f\"", "'\x7f'"},
      {"\"M\xc3\xbcller \xe6\xb8\xac \xf4\x8f\xbf\xbf\"", "'M\xc3\xbcller \xe6\xb8\xac \xf4\x8f\xbf\xbf'"},
      {"[]", "[]"},
      {"{}", "{}"},
      {R"([1, "two" ,[null],{}])", "[1,'two',[null],{}]", 4},
      {R"({"b":1,"a":{"c":[true,false]},"":""})", "{'b':1,'a':{'c':[true,false]},'':''}", 3},
      {R"({"a\u0062":1,"ab ":2})", "{'ab':1,'ab ':2}", 2},
      {std::string(32, '[') + std::string(32, ']'),
       std::string(32, '[') + std::string(32, ']'), 1},
  };
  JsonDocument document;  // one for all: nothing of a text stays for the next
  for (const auto& c : cases) {
    JsonError error;
    ASSERT_TRUE(document.Parse(c.text, error)) << c.text << ": " << error.what << " at " << error.offset;
    EXPECT_EQ(Shown(document.Root()), c.shown) << c.text;
    EXPECT_EQ(document.Root().Size(), c.size) << c.text;
  }
}

// A lookup that fails gives a value that does not exist rather than an error, and Find on such a
// value, a string or an array gives another. Chained lookups therefore need one check at the end.
TEST(JsonReader, FindsMembersByKey) {
  JsonDocument document;
  JsonError error;
  ASSERT_TRUE(document.Parse(R"({"time":"t","report":{"path":"p","size":12},"n":[1,2]})", error));
  const JsonValue root = document.Root();
  EXPECT_EQ(root.Find("time").Text(), "t");
  EXPECT_EQ(root.Find("report").Find("size").Text(), "12");
  EXPECT_TRUE(root.Find("report").Find("path").Is(JsonType::kString));
  EXPECT_FALSE(root.Find("path").Exists()) << "only the object's own members";
  EXPECT_FALSE(root.Find("n").Find("1").Exists()) << "an array has no keys";
  EXPECT_FALSE(root.Find("time").Find("t").Exists());
  EXPECT_FALSE(JsonValue().Find("time").Exists());
  EXPECT_EQ(root.Find("n").First().Next().Text(), "2");
  EXPECT_FALSE(root.Find("n").First().Next().Next().Exists());
}

// Each way a text is not JSON, with where it stops being JSON and whether
// it was cut short (the start of a value, maybe) or is wrong where it is.
TEST(JsonReader, RefusesWhatIsNotJson) {
  struct Case {
    std::string text;
    // Counted in bytes from 0; it equals the size of the text when the end itself is the trouble.
    std::size_t offset;
    bool cut_short;
  };
  // The offset depends on what was broken. A cut literal, escape or UTF-8 sequence is reported at
  // its start, so "[tr" gives 1, while a cut string or fraction gives the end, so "1." gives 2. A
  // first surrogate without its partner is reported after its six characters, at 7. The repeated
  // key is reported at 18, the closing brace, not at 13 where the second "a" begins. Nesting of 33
  // fails at the 33rd bracket, offset 32, where 32 levels are still read.
  const Case cases[] = {
      {"", 0, true},
      {"   ", 3, true},
      {"{", 1, true},
      {R"({"a")", 4, true},
      {R"({"a":)", 5, true},
      {R"({"a":1)", 6, true},
      {R"({"a":1,)", 7, true},
      {R"({"a":"x)", 7, true},
      {R"({"a":"\)", 7, true},
      {R"("\u12)", 1, true},
      {R"("\ud83d)", 7, true},
      {R"("\ud83d\)", 7, true},
      {"[tr", 1, true},
      {"-", 1, true},
      {"1.", 2, true},
      {"1e+", 3, true},
      {"\"\xe6\xb8", 1, true},
      {"{\"time\":\"2026-12-21T20:13", 25, true},
      {"x", 0, false},
      {"{a:1}", 1, false},
      {R"({"a" 1})", 5, false},
      {R"({"a":1 "b":2})", 7, false},
      {"[1 2]", 3, false},
      {"[1,]", 3, false},
      {"{,}", 1, false},
      {"01", 1, false},
      {"+1", 0, false},
      {".5", 0, false},
      {"1.e5", 2, false},
      {"0x10", 1, false},
      {"NaN", 0, false},
      {"nul!", 0, false},
      {"True", 0, false},
      {"{} {}", 3, false},
      {"[1]]", 3, false},
      {"\"a\tb\"", 2, false},
      {"\"a\nb\"", 2, false},
      {R"("\x41")", 1, false},
      {R"("\u00g0")", 1, false},
      {R"("\udc00")", 1, false},
      {R"("\ud800x")", 7, false},
      {R"("\ud800\u0041")", 7, false},
      {"\"\xc0\x80\"", 1, false},          // an overlong form
      {"\"\xed\xa0\x80\"", 1, false},      // a surrogate in UTF-8
      {"\"\xf4\x90\x80\x80\"", 1, false},  // beyond U+10FFFF
      {"\"\x80\"", 1, false},
      {"\"\xe6\x41\x41\"", 1, false},
      {"\xef\xbb\xbf{}", 0, false},  // a byte order mark is no JSON text
      {R"({"a":1,"b":2,"a":3})", 18, false},
      {std::string("{\"a\":1}\0", 8), 7, false},
      {std::string(33, '[') + std::string(33, ']'), 32, false},
  };
  JsonDocument document;
  for (const auto& c : cases) {
    JsonError error;
    EXPECT_FALSE(document.Parse(c.text, error)) << c.text;
    EXPECT_EQ(error.offset, c.offset) << c.text << ": " << error.what;
    EXPECT_EQ(error.cut_short, c.cut_short) << c.text << ": " << error.what;
    EXPECT_FALSE(error.what.empty()) << c.text;
    // Values read before the error must not stay reachable: the repeated key comes to light only
    // after three members were read.
    EXPECT_FALSE(document.Root().Exists()) << c.text;
  }
}

}  // namespace
