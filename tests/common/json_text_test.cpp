/*
 * Checks how JSON is written: single strings, repair of bytes that are not UTF-8, hex, and whole
 * objects built by chained calls. The object test rests on the others, since a member with bad
 * bytes is written twice, once repaired and once as hex. Inputs holding a zero byte use the s
 * suffix, as a plain literal would end at that byte.
 */
#include "common/json_text.h"
#include "common/json_object.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(JsonText, EscapesWhatCouldBreakTheStringOrTheLineAndNothingElse) {
  struct Case {
    const char* name;
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "C:/Data/0309A", R"("C:/Data/0309A")"},
      {"quote and backslash", R"(say "C:\x")", R"("say \"C:\\x\"")"},
      {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"other controls and DEL", "\0\x01\x1b\x1f\x7f"s, R"("\u0000\u0001\u001b\u001f\u007f")"},
      {"C1 controls, not NBSP", "\xc2\x80\xc2\x9f\xc2\xa0", R"("\u0080\u009f)" "\xc2\xa0\""},
      {"line and paragraph separators, not U+2027", "\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xa7",
       R"("\u2028\u2029)" "\xe2\x80\xa7\""},
      {"umlauts, CJK and beyond the BMP as they are", "M\xc3\xbcller \xe6\xb8\xac\xe5\xae\x9a \xf0\x9f\x98\x80",
       "\"M\xc3\xbcller \xe6\xb8\xac\xe5\xae\x9a \xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) {
    // The text already there must survive: the function appends, quotes included, and does not
    // replace.
    std::string out = "x";
    common::AppendJsonString(out, c.text);
    EXPECT_EQ(out, "x" + c.json) << c.name;
  }
}

TEST(JsonText, TellsUtf8FromOtherBytes) {
  struct Case {
    const char* name;
    std::string text;
    // An empty entry also says that IsUtf8 must be true, so one column drives both checks below.
    std::string valid;  // empty: the text itself
  };
  const std::string replacement = "\xef\xbf\xbd";
  // Each byte that fits no valid sequence gets a replacement of its own, not one for the whole
  // sequence: the surrogate's three bytes become three U+FFFD.
  const Case cases[] = {
      {"ASCII", "epatemp.txt", ""},
      {"two, three and four bytes", "\xc3\xa4\xe6\xb8\xac\xf0\x9f\x98\x80", ""},
      {"U+FFFD itself", replacement, ""},
      {"Latin-1", "M\xfcller", "M" + replacement + "ller"},
      {"overlong slash", "\xc0\xaf", replacement + replacement},
      {"surrogate", "\xed\xa0\x80", replacement + replacement + replacement},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement},
      {"cut at the end", "a\xe6\xb8", "a" + replacement + replacement},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::IsUtf8(c.text), c.valid.empty()) << c.name;
    EXPECT_EQ(common::ValidUtf8(c.text), c.valid.empty() ? c.text : c.valid) << c.name;
  }
  std::string hex;
  common::AppendHex(hex, "\x00\x7f\xfc"s);
  EXPECT_EQ(hex, "007ffc");
}

// An object written member by member has each comma where it belongs,
// however many members are left out, and keeps bytes that are not UTF-8.
TEST(JsonObject, PutsCommasAndHexTwinsWhereTheyBelong) {
  EXPECT_EQ(common::JsonObject().Done(), "{}");
  common::JsonObject inner;
  // The byte fc is not UTF-8, so path is followed by path_hex with the whole original text,
  // 2f642f4dfc2e44. Empty optionals are written as null, not left out.
  inner.Text("path", "/d/M\xfc.D").Number("size", std::optional<long long>()).Plain("sha256", std::nullopt);
  common::JsonObject outer;
  // The number is the largest 64-bit unsigned value, which a signed or floating type would change.
  // In a list the hex twin keeps the positions, with null for "a", which needs none; the empty
  // list gets no twin.
  outer.Plain("t", "x\"y")
      .Object("in", inner)
      .Number("n", std::uint64_t{18446744073709551615u})
      .Bool("ok", false)
      .Texts("notices", {"a", "b\xff"})
      .Texts("none", {});
  EXPECT_EQ(outer.Done(),
            "{\"t\":\"x\\\"y\",\"in\":{\"path\":\"/d/M\xef\xbf\xbd.D\",\"path_hex\":\"2f642f4dfc2e44\",\"size\":null,"
            "\"sha256\":null},\"n\":18446744073709551615,\"ok\":false,\"notices\":[\"a\",\"b\xef\xbf\xbd\"],"
            "\"notices_hex\":[null,\"62ff\"],\"none\":[]}");
}

}  // namespace
