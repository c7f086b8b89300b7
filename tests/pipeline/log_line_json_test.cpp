// The conversion log's lines read back by a JSON parser: every field of the
// entry comes back, texts that are not UTF-8 included.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "pipeline/conversion_log.h"
#include "tests/support/log_line_check.h"

// Named, as the unity build puts this file beside the log's other tests.
namespace log_line_json_test {

using namespace std::string_literals;
using batch::ConversionLogEntry;
using batch::ConversionLogSource;
using Outcome = data_conv::ReportOutcome;

// Builds log entries with awkward texts, times and outcomes, turns each into a line with
// ConversionLogLine, and hands that line with the same inputs to LogLineProblem, which answers
// with an empty string when they agree. Cases supplies the table, mostly from complete entries
// made by Entry and then altered. The second test damages a good line in one place at a time and
// expects a complaint, since the first would prove nothing with a checker that accepts whatever it
// gets.
constexpr std::int64_t kTime = 1797883985123456789;  // 2026-12-21T20:13:05.123456789Z
// Counted in nanoseconds from 1970, the two limits fall in the years 1677 and 2262.
constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();

struct Case {
  const char* name;
  ConversionLogEntry entry;
  ConversionLogSource source;
  std::int64_t time;
};

// The paths are only text and need not exist; the size and both hashes are fixed values unrelated
// to them.
ConversionLogEntry Entry(std::string report, std::string data_file, std::vector<std::string> notices) {
  ConversionLogEntry entry;
  entry.report_path = std::move(report);
  entry.report_size = 6120;
  // Six seconds before kTime, 20:12:59 against 20:13:05, so that the report's time and the line's
  // own time can be told apart.
  entry.report_mtime = kTime - 6000000000;
  entry.report_sha256 = common::Sha256Hex("report");
  entry.data_file = ConversionLogEntry::DataFile{std::move(data_file), common::Sha256Hex("data file")};
  entry.notices = std::move(notices);
  return entry;
}

std::vector<Case> Cases() {
  const ConversionLogSource lab{"labpc", "LAB\\jsmith", "1.0.0"};
  // The s suffix keeps a NUL inside the text: "\0"s is one byte long, while a plain literal would
  // end there and give an empty string. Among the invalid bytes, \xed\xa0\x80 has the shape of a
  // three-byte character but encodes a surrogate, which UTF-8 forbids.
  std::vector<Case> cases = {
      {"plain", Entry("/data/0309A/A0309001.D/epatemp.txt", "/out/A0309001.txt", {}), lab, kTime},
      {"umlauts, CJK, an emoji, quotes and backslashes",
       Entry("/d/K\xc3\xb6ln/\xe6\x97\xa5\xe6\x9c\xac/\"q\"\\b.D/epatemp.txt", "C:\\out\\\xf0\x9f\x98\x80.txt",
             {"Message: File: \"a\\b\" not valid"}),
       {"K\xc3\xb6ln-PC", "\xe5\xb1\xb1\xe7\x94\xb0", "1.0.0"},
       kTime},
      {"control characters, C1 and line separators",
       Entry("/d/\x1b[2J\a\t\r\n\x7f\xc2\x9b\xe2\x80\xa8\xe2\x80\xa9\0.D/epatemp.txt"s, "/o/\x01.txt",
             {"Message: one\ntwo", "\0"s}),
       lab, kTime},
      {"bytes that are not UTF-8 in every text",
       Entry("/data/M\xfc/\xc3.D/epatemp.txt", "/out/\xff\xfe.txt",
             {"plain notice", "Message: File: /data/M\xfc not valid", "\xe0\x80\x80 overlong", "\xed\xa0\x80"}),
       {"host\x80", "acc\xc0\xaf", "1.0.0\xf5"},
       kTime},
      {"empty texts", Entry("", "", {""}), {"", "", ""}, 0},
  };
  // Not made with Entry, so the size, time, hash and data file keep their defaults.
  ConversionLogEntry nothing_read;
  nothing_read.report_path = "/data/gone.D/epatemp.txt";
  nothing_read.outcome = Outcome::kFailed;
  nothing_read.notices = {
      "FileError: Can't perform one of the following file operations: Open, Seek, Read, Close: "
      "/data/gone.D/epatemp.txt: No such file or directory"};
  cases.push_back({"a report that could not be read", nothing_read, lab, kTime});
  for (const Outcome outcome : {Outcome::kNotValid, Outcome::kEndedEarly, Outcome::kInUse}) {
    ConversionLogEntry entry = Entry("/d/X.D/epatemp.txt", "", {"Message: File: /d/X.D/epatemp.txt not valid"});
    entry.data_file.reset();
    entry.outcome = outcome;
    entry.watched = outcome == Outcome::kInUse ? "by notice" : "polled";
    cases.push_back({"an outcome that wrote nothing", entry, lab, kTime});
  }
  // Times at the ends of the range, before 1970 and on the edges of a
  // second; a report of size 0.
  for (const std::int64_t time : {kEarliest, kEarliest + 1, kLatest, std::int64_t{-1}, std::int64_t{-999999999},
                                  std::int64_t{-1000000000}, std::int64_t{951782400000000000} /* 2000-02-29 */,
                                  std::int64_t{4107542399999999999} /* 2100-02-28T23:59:59.999999999 */}) {
    ConversionLogEntry entry = Entry("/d/T.D/epatemp.txt", "/o/T.txt", {});
    // Replaces the time Entry set. -1 is 23:59:59.999999999 on 1969-12-31, so a division that
    // rounds towards zero would put it in the wrong second; -1000000000 is exactly 23:59:59.
    entry.report_mtime = time;
    entry.report_size = 0;
    cases.push_back({"times at the edges", entry, lab, time});
  }
  return cases;
}

TEST(LogLineJson, GivesBackEveryFieldThroughAJsonParser) {
  for (const Case& c : Cases()) {
    const std::string line = batch::ConversionLogLine(c.entry, c.source, c.time, std::nullopt);
    EXPECT_EQ(test_support::LogLineProblem(line, c.entry, c.source, c.time), "") << c.name << ": " << line;
  }
}

// The check itself finds a line that lost or changed a field.
TEST(LogLineJson, TheCheckFindsALineThatLostSomething) {
  const ConversionLogEntry entry = Entry("/data/M\xfc.D/epatemp.txt", "/out/M.txt", {"Message: x\xfc"});
  const ConversionLogSource source{"labpc", "lab", "1.0.0"};
  const std::string line = batch::ConversionLogLine(entry, source, kTime, std::nullopt);
  // The undamaged line must pass first, or the complaints below could have another cause.
  ASSERT_EQ(test_support::LogLineProblem(line, entry, source, kTime), "");
  const std::vector<std::pair<std::string, std::string>> damages = {
      {"\"path_hex\":\"2f646174612f4dfc", "\"path_hex\":\"2f646174612f4dfd"},
      {",\"notices_hex\":[\"4d6573736167653a2078fc\"]", ""},
      {"\"size\":6120", "\"size\":6121"},
      {".123Z", ".124Z"},
      {"T20:13:05", "T20:13:06"},
      {"\"outcome\":\"written\"", "\"outcome\":\"failed\""},
      {"\"host\":\"labpc\"", "\"host\":\"labpc\\u001b\""},
      {"}\n", "\n"},
  };
  for (const auto& [from, to] : damages) {
    std::string damaged = line;
    const auto at = damaged.find(from);
    // Stops when the text to damage is absent, as replace would throw at npos.
    ASSERT_NE(at, std::string::npos) << from << " in " << line;
    damaged.replace(at, from.size(), to);
    EXPECT_NE(test_support::LogLineProblem(damaged, entry, source, kTime), "") << damaged;
  }
  // A key it does not know is passed over.
  std::string more = line;
  // Position 1 is just after the opening brace; the trailing comma keeps the line valid JSON.
  more.insert(1, "\"prev\":\"0123\",");
  EXPECT_EQ(test_support::LogLineProblem(more, entry, source, kTime), "");
}

}  // namespace log_line_json_test
