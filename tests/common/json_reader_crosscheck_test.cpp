// The JSON reader against a well-known one (nlohmann's, a test-only
// dependency): texts made by changing log lines byte by byte get the same
// answer from both, and the same values.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "common/json_reader.h"

namespace {

using common::JsonDocument;
using common::JsonError;
using common::JsonType;
using common::JsonValue;

// Rebuilds our tree as one of nlohmann's, calling itself for each item and member, so that the
// test can compare the two with ==. Objects land in a container sorted by key, so the order of
// members is not compared.
nlohmann::json AsNlohmann(const JsonValue& value) {
  switch (value.Type()) {
    case JsonType::kNull: return nullptr;
    case JsonType::kFalse: return false;
    case JsonType::kTrue: return true;
    // The number's own spelling goes through nlohmann's parser, so both sides are converted alike
    // and what is tested is the text our reader kept.
    case JsonType::kNumber: return nlohmann::json::parse(value.Text());
    case JsonType::kString: return std::string(value.Text());
    case JsonType::kArray: {
      nlohmann::json array = nlohmann::json::array();
      for (JsonValue item = value.First(); item.Exists(); item = item.Next()) array.push_back(AsNlohmann(item));
      return array;
    }
    case JsonType::kObject: {
      nlohmann::json object = nlohmann::json::object();
      for (JsonValue item = value.First(); item.Exists(); item = item.Next()) {
        object[std::string(item.Key())] = AsNlohmann(item);
      }
      return object;
    }
  }
  return nullptr;
}

TEST(JsonReader, AgreesWithAnotherReader) {
  const std::string seeds[] = {
      R"({"time":"2026-12-21T20:13:05.123Z","host":"labpc","report":{"path":"C:\\Data\\A.D\\epatemp.txt","size":6120,)"
      R"("mtime":null,"sha256":"ab"},"data_file":null,"outcome":"not valid","notices":["M\u00fcller \ud83d\ude00"],)"
      R"("prev":null})",
      "{\"a\":[1.5e3,-0,true,false,{\"\xe6\xb8\xac\":\"\\u2028\"}],\"b\":\"\\/\\b\"}",
  };
  // Punctuation, digits, letters of the literals and bytes that begin, continue or cannot occur in
  // UTF-8, so that a change often lands on a rule of the grammar.
  const std::string alphabet = "{}[]:,\"\\u0123456789abcdefABCDEF.eE+- \t\r\nntrufals\x80\xbf\xc3\xe6\xed\xf0\xf4\xff";
  std::uint32_t random = 12345;
  const auto next = [&](std::uint32_t below) {
    // The fixed start and wrapping 32-bit arithmetic give the same texts on each run. The low 8
    // bits are dropped because in such a generator they repeat in short cycles.
    random = random * 1103515245u + 12345u;
    return (random >> 8) % below;
  };
  JsonDocument document;
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = seeds[static_cast<std::size_t>(round) % std::size(seeds)];
    const std::uint32_t changes = 1 + next(3);
    // Erasing or cutting can leave no text, and next(0) would then divide by zero.
    for (std::uint32_t i = 0; i < changes && !text.empty(); ++i) {
      const std::size_t at = next(static_cast<std::uint32_t>(text.size()));
      const char c = alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
      switch (next(4)) {
        case 0: text[at] = c; break;
        case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        case 2: text.erase(at, 1); break;
        default: text.resize(at); break;
      }
    }
    JsonError error;
    const bool ours = document.Parse(text, error);
    bool theirs = nlohmann::json::accept(text);
    // Theirs takes a key given twice; ours does not.
    if (theirs && !ours && error.what == "a key given twice in one object") continue;
    ASSERT_EQ(ours, theirs) << text << ": " << error.what << " at " << error.offset;
    if (!ours) {
      // A text that breaks off may be refused at its very end, so the offset can equal the size.
      EXPECT_LE(error.offset, text.size()) << text;
      continue;
    }
    ++accepted;
    ASSERT_EQ(AsNlohmann(document.Root()), nlohmann::json::parse(text)) << text;
  }
  // With few accepted texts the comparison of values above would hardly run.
  EXPECT_GT(accepted, 100) << "the changes leave some texts JSON";
}

}  // namespace
