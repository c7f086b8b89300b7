/*
 * Checks the conversion log, a file of JSON lines: the exact text of a line, the chain in which a
 * line carries the SHA-256 of the one before it, and what happens when the file cannot be written.
 * A fixed source and clock make lines predictable, so helpers compute expected bytes with
 * ConversionLogLine, whose own output the first test pins against literal text. Later tests
 * compare files with those lines, through failures, rotation and several threads writing at once.
 * The last two run the batch commands and read the log they leave.
 */
#include "pipeline/conversion_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "batch/data_command.h"
#include "batch/watch_command.h"
#include "common/json_text.h"
#include "common/sha256.h"
#include "platform/console/console_backend.h"
#include "tests/support/report_files.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using batch::ConversionLog;
using batch::ConversionLogEntry;
using ConversionOutcome = data_conv::ReportOutcome;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

const batch::ConversionLogSource kSource{"labpc", "lab", "1.0.0"};
constexpr std::int64_t kTime = 1797883985123456789;  // 2026-12-21T20:13:05.123456789Z
// Six seconds before kTime, so 2026-12-21T20:12:59.000000000Z in the expected lines.
constexpr std::int64_t kMtime = 1797883979000000000;
// The line's own time is cut to milliseconds, .123456789 becoming .123, while a report's mtime
// keeps all nine digits.
const std::string kHead =
    R"({"time":"2026-12-21T20:13:05.123Z","host":"labpc","account":"lab","version":"1.0.0","report":)";

std::int64_t FixedTime() { return kTime; }

// With the clock fixed, a line written by the log equals one computed by LineAfter byte for byte;
// with the real clock the times, and so the hashes in the chain, would differ.
ConversionLog FixedLog(const std::string& path) { return ConversionLog(path, kSource, FixedTime); }

// The line of `entry` after the line `before` (its LF, if any, left out),
// or as the first line of a file.
std::string LineAfter(const std::optional<std::string>& before, const ConversionLogEntry& entry) {
  // The first line of a file has no predecessor, and its prev is null.
  if (!before) return batch::ConversionLogLine(entry, kSource, kTime, std::nullopt);
  // The hash covers the line without its LF, but a CR before the LF still counts. Callers may pass
  // the line either way, so the result of one LineAfter call can be handed to the next.
  const std::string_view whole = before->ends_with('\n') ? std::string_view(*before).substr(0, before->size() - 1)
                                                           : std::string_view(*before);
  return batch::ConversionLogLine(entry, kSource, kTime, common::Sha256Hex(whole));
}

// An entry for a successful conversion; the outcome is left at its default, which the first case
// below expects to read "written". The hashes are made from the names, so no such files need to
// exist. An empty data_file still makes a DataFile, so cases without one must reset the field.
ConversionLogEntry Written(const std::string& report, const std::string& data_file) {
  ConversionLogEntry entry;
  entry.report_path = report;
  entry.report_size = 6120;
  entry.report_mtime = kMtime;
  entry.report_sha256 = common::Sha256Hex("report of " + report);
  entry.data_file = ConversionLogEntry::DataFile{data_file, common::Sha256Hex("data file " + data_file)};
  return entry;
}

std::string NoticeFor(const std::string& path, const std::string& reason) {
  return "Log:\n" + path + "\ncannot be written: " + reason + "; conversions go on without it";
}

// The notice for `path`, with a reason in the system's own words.
bool IsNoticeFor(const std::optional<std::string>& notice, const std::string& path) {
  const std::string start = "Log:\n" + path + "\ncannot be written: ";
  const std::string end = "; conversions go on without it";
  // The size check demands a reason of at least one character and keeps the fixed start and end
  // from overlapping in a notice that is too short.
  return notice && notice->size() > start.size() + end.size() && notice->starts_with(start) && notice->ends_with(end);
}

TEST(ConversionLog, WritesEachEntryAsOneExactLine) {
  const std::string report_sha = common::Sha256Hex("report of /data/0309A/A0309001.D/epatemp.txt");
  const std::string data_sha = common::Sha256Hex("data file /out/A0309001.txt");
  const std::string report = "/data/0309A/A0309001.D/epatemp.txt";
  const std::string report_json = R"({"path":"/data/0309A/A0309001.D/epatemp.txt","size":6120,)"
                                  R"("mtime":"2026-12-21T20:12:59.000000000Z","sha256":")" +
                                  report_sha + R"("})";
  const std::string data_json = R"({"path":"/out/A0309001.txt","sha256":")" + data_sha + R"("})";

  // The expected line is spelled out without its prev field, which the loop at the end of the test
  // adds in both its forms.
  struct Case {
    const char* name;
    ConversionLogEntry entry;
    std::string line;
    // Only the case with a host that is not UTF-8 replaces this.
    batch::ConversionLogSource source = kSource;
  };
  std::vector<Case> cases;
  {
    Case c{"written", Written(report, "/out/A0309001.txt"), ""};
    c.line = kHead + report_json + R"(,"data_file":)" + data_json + R"(,"outcome":"written","notices":[]})";
    cases.push_back(c);
  }
  {
    Case c{"not valid: no data file", Written(report, ""), ""};
    c.entry.data_file.reset();
    c.entry.outcome = ConversionOutcome::kNotValid;
    c.entry.notices = {"Message: File: /data/0309A/A0309001.D/epatemp.txt not valid"};
    c.line = kHead + report_json +
             R"(,"data_file":null,"outcome":"not valid","notices":["Message: File: /data/0309A/A0309001.D/epatemp.txt not valid"]})";
    cases.push_back(c);
  }
  {
    Case c{"ended early, with two notices", Written(report, "/out/A0309001.txt"), ""};
    c.entry.outcome = ConversionOutcome::kEndedEarly;
    c.entry.notices = {"Message: End of file: x reached before expected", "Message: second"};
    c.line = kHead + report_json + R"(,"data_file":)" + data_json +
             R"(,"outcome":"ended early","notices":["Message: End of file: x reached before expected","Message: second"]})";
    cases.push_back(c);
  }
  {
    Case c{"in use: the report not read", Written(report, ""), ""};
    c.entry.data_file.reset();
    // The report was found but not read: size and mtime are known, the hash is null.
    c.entry.report_sha256.reset();
    c.entry.outcome = ConversionOutcome::kInUse;
    c.line = kHead +
             R"({"path":"/data/0309A/A0309001.D/epatemp.txt","size":6120,"mtime":"2026-12-21T20:12:59.000000000Z",)"
             R"("sha256":null},"data_file":null,"outcome":"in use","notices":[]})";
    cases.push_back(c);
  }
  {
    // Built from an empty entry rather than by Written, to show that size, mtime and hash are each
    // null when they are not set.
    Case c{"failed: nothing known of the report", ConversionLogEntry{}, ""};
    c.entry.report_path = "gone/epatemp.txt";
    c.entry.outcome = ConversionOutcome::kFailed;
    c.entry.notices = {"FileError: Can't perform: gone/epatemp.txt: No such file or directory"};
    c.line = kHead +
             R"({"path":"gone/epatemp.txt","size":null,"mtime":null,"sha256":null},"data_file":null,"outcome":"failed",)"
             R"("notices":["FileError: Can't perform: gone/epatemp.txt: No such file or directory"]})";
    cases.push_back(c);
  }
  {
    Case c{"tabs, quotes, backslashes and line breaks", Written(R"(C:\Data\"A".D\epatemp.txt)", R"(D:\out\A.txt)"), ""};
    // One nanosecond before the epoch has to come out as 23:59:59.999999999 of the day before, so
    // the seconds are rounded down and not toward zero. The size of 0 below is written as 0; only
    // an unset size is null.
    c.entry.report_mtime = -1;
    c.entry.report_size = 0;
    // Here the escapes are real control characters; in the raw strings of the expected line the
    // same letters are the JSON escapes, a backslash followed by t, r or n.
    c.entry.notices = {"Message: a\tb \"q\" C:\\x\r\ny"};
    c.line = kHead + R"({"path":"C:\\Data\\\"A\".D\\epatemp.txt","size":0,"mtime":"1969-12-31T23:59:59.999999999Z",)"
                     R"("sha256":")" +
             *c.entry.report_sha256 + R"("},"data_file":{"path":"D:\\out\\A.txt","sha256":")" +
             c.entry.data_file->sha256 + R"("},"outcome":"written","notices":["Message: a\tb \"q\" C:\\x\r\ny"]})";
    cases.push_back(c);
  }
  {
    // Valid UTF-8 goes into the line unescaped and gets no hex field beside it.
    const std::string unicode = "/data/M\xc3\xbcller/\xe6\xb8\xac\xe5\xae\x9a.D/epatemp.txt";
    Case c{"umlauts and CJK as they are", Written(unicode, "/out/\xe6\xb8\xac\xe5\xae\x9a.txt"), ""};
    c.line = kHead + R"({"path":")" + unicode + R"(","size":6120,"mtime":"2026-12-21T20:12:59.000000000Z","sha256":")" +
             *c.entry.report_sha256 + R"("},"data_file":{"path":"/out/)" + "\xe6\xb8\xac\xe5\xae\x9a" +
             R"(.txt","sha256":")" + c.entry.data_file->sha256 + R"("},"outcome":"written","notices":[]})";
    cases.push_back(c);
  }
  {
    // Latin-1 bytes in the names, as an older system may have written them.
    Case c{"not UTF-8", Written("/data/M\xfcller.D/epatemp.txt", "/out/M\xfcller.txt"), ""};
    // A byte that is not UTF-8 is replaced by U+FFFD in the text, and a field ending in _hex keeps
    // the original bytes: the host "lab" plus 0xff gives 6c6162ff. For notices the hex array runs
    // parallel to the texts, with null where the text was valid, so the first of the two has null
    // here.
    c.entry.outcome = ConversionOutcome::kNotValid;
    c.entry.notices = {"Message: first", "Message: File: /data/M\xfcller.D/epatemp.txt not valid"};
    c.source.host = "lab\xff";
    // The replacement character stands in ordinary literals between the raw ones, because a raw
    // string would take its escapes as plain text.
    c.line = R"({"time":"2026-12-21T20:13:05.123Z","host":"lab)" "\xef\xbf\xbd" R"(","host_hex":"6c6162ff",)"
             R"("account":"lab","version":"1.0.0","report":{"path":"/data/M)" "\xef\xbf\xbd" R"(ller.D/epatemp.txt",)"
             R"("path_hex":"2f646174612f4dfc6c6c65722e442f65706174656d702e747874","size":6120,)"
             R"("mtime":"2026-12-21T20:12:59.000000000Z","sha256":")" +
             *c.entry.report_sha256 + R"("},"data_file":{"path":"/out/M)" "\xef\xbf\xbd" R"(ller.txt",)"
             R"("path_hex":"2f6f75742f4dfc6c6c65722e747874","sha256":")" + c.entry.data_file->sha256 +
             R"("},"outcome":"not valid","notices":["Message: first","Message: File: /data/M)" "\xef\xbf\xbd"
             R"(ller.D/epatemp.txt not valid"],"notices_hex":[null,)"
             R"("4d6573736167653a2046696c653a202f646174612f4dfc6c6c65722e442f65706174656d702e747874206e6f742076616c6964"]})";
    cases.push_back(c);
  }
  // The link to the line before comes last.
  const std::string prev = common::Sha256Hex("the line before");
  for (const auto& c : cases) {
    // Drops the closing brace, so that prev can be put in as the last field and the brace added
    // again.
    const std::string body = c.line.substr(0, c.line.size() - 1);
    EXPECT_EQ(batch::ConversionLogLine(c.entry, c.source, kTime, std::nullopt), body + ",\"prev\":null}\n") << c.name;
    EXPECT_EQ(batch::ConversionLogLine(c.entry, c.source, kTime, prev), body + ",\"prev\":\"" + prev + "\"}\n")
        << c.name;
  }
}

TEST(ConversionLog, AddsLinesAfterWhatTheFileHeld) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no file yet
    std::string kept;                   // what comes before the new lines
    std::optional<std::string> linked;  // the line the first new line names
  };
  // The bytes already there are kept as they are, even where they are not JSON or hold a NUL; the
  // s suffix keeps that NUL from ending the literal. An unfinished last line only gets an LF and
  // is passed over in the chain: after {"a":1} and a torn second line, the new line names {"a":1}.
  // If the torn line is all there is, the new line has prev null.
  const Case cases[] = {
      {"no file", std::nullopt, "", std::nullopt},
      {"empty file", "", "", std::nullopt},
      {"whole lines", "{\"a\":1}\n\xff\x00 bytes\r\n"s, "{\"a\":1}\n\xff\x00 bytes\r\n"s, "\xff\x00 bytes\r"s},
      {"a line cut short", "{\"a\":1}\n{\"time\":\"20", "{\"a\":1}\n{\"time\":\"20\n", "{\"a\":1}"},
      {"only a line cut short", "{\"time\":\"20", "{\"time\":\"20\n", std::nullopt},
      {"a line longer than the pieces read", std::string(40000, 'x') + "\n", std::string(40000, 'x') + "\n",
       std::string(40000, 'x')},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("conversions.jsonl");
    if (c.before) WriteBytes(path, *c.before);
    const auto first = Written("/data/A.D/epatemp.txt", "/out/A.txt");
    const auto second = Written("/data/B.D/epatemp.txt", "/out/B.txt");
    // Two runs, one line each.
    for (const auto* entry : {&first, &second}) {
      // A new log for each entry: the second one has nothing in memory and must find the line to
      // name by reading the file.
      ConversionLog log = FixedLog(path);
      EXPECT_EQ(log.Open(), std::nullopt) << c.name;
      EXPECT_EQ(log.Append(*entry), std::nullopt) << c.name;
      EXPECT_EQ(log.Flush(), std::nullopt) << c.name;
    }
    const std::string first_line = LineAfter(c.linked, first);
    // The second line names the first one written here, whatever stood in the file before.
    EXPECT_EQ(ReadBytes(path), c.kept + first_line + LineAfter(first_line, second)) << c.name;
  }
}

TEST(ConversionLog, ALogThatCannotBeOpenedIsANoticeAndChangesNothing) {
  struct Case {
    const char* name;
    // A plain function pointer, which works because none of the lambdas below captures anything.
    bool (*arrange)(const TempDir&);  // false: this system cannot set the case up
    std::string log;                  // relative to the folder
    std::string reason;               // empty: the system's own words
  };
  const auto nothing = [](const TempDir&) { return true; };
  const auto folder = [](const TempDir& d) { return fs::create_directory(d.Path() / "log.jsonl"); };
  const Case cases[] = {
      {"a folder", folder, "log.jsonl", "Is a directory"},
      {"in a folder that does not exist", nothing, "missing/log.jsonl", ""},
#if !defined(_WIN32)
      // Opening a pipe without a reader would wait for one.
      {"a pipe", [](const TempDir& d) { return ::mkfifo(d.File("pipe").c_str(), 0644) == 0; }, "pipe",
       "Not a regular file"},
      {"a device", [](const TempDir&) { return true; }, "/dev/null", "Not a regular file"},
#else
      {"a device", nothing, "NUL", "Not a regular file"},
#endif
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (!c.arrange(dir)) continue;
    // Device names are used as they stand; the other names are placed in the temporary folder.
    const std::string path = c.log.front() == '/' || c.log == "NUL" ? c.log : dir.File(c.log);
    // Taken after the case is set up and before Open, so the comparison at the end shows what the
    // log itself did to the folder.
    const auto before = test_support::Snapshot(dir.Path().string());
    ConversionLog log = FixedLog(path);
    const auto notice = log.Open();
    ASSERT_TRUE(notice.has_value()) << c.name;
    if (!c.reason.empty()) {
      EXPECT_EQ(*notice, NoticeFor(path, c.reason)) << c.name;
    } else {
      EXPECT_TRUE(IsNoticeFor(notice, path)) << *notice;
    }
    // Each line is tried, the same reason not told again.
    EXPECT_EQ(log.Append(Written("/data/A.D/epatemp.txt", "/out/A.txt")), std::nullopt) << c.name;
    EXPECT_EQ(log.Flush(), std::nullopt) << c.name;
    EXPECT_EQ(test_support::Snapshot(dir.Path().string()), before) << c.name;
    // The log does not create the folder it is to stand in.
    EXPECT_FALSE(fs::exists(dir.Path() / "missing")) << c.name;
  }
}

// A log set read-only is refused as a data file set read-only is: also
// when root, who may write anything, runs the program.
TEST(ConversionLog, ALogSetReadOnlyIsANoticeAndKeepsItsLines) {
  TempDir dir;
  const std::string path = dir.File("log.jsonl");
  WriteBytes(path, "{\"old\":1}\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);
  const auto attempt = [&]() -> std::optional<std::string> {
    ConversionLog log = FixedLog(path);
    const auto notice = log.Open();
    // Open has already told the reason, so a notice from Append is a repeat. The text returned
    // then matches neither of the notices expected below, and the test fails.
    if (log.Append(Written("/data/A.D/epatemp.txt", "/out/A.txt"))) return "told twice";
    return notice;
  };
#if defined(_WIN32)
  EXPECT_TRUE(IsNoticeFor(attempt(), path));
#else
  EXPECT_EQ(attempt(), NoticeFor(path, test_support::PermissionDeniedReason()));
#endif
  EXPECT_EQ(ReadBytes(path), "{\"old\":1}\n");
  // Made writable again before dir goes out of scope, since Windows does not delete a read-only
  // file.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

TEST(ConversionLog, ALineCutShortByAFullDiskIsEndedBeforeTheNext) {
  if (!test_support::FileSizeLimit::Supported()) GTEST_SKIP() << "no file size limit on this system";
  TempDir dir;
  const std::string path = dir.File("log.jsonl");
  WriteBytes(path, "{\"old\":1}\n");
  const auto first = Written("/data/A.D/epatemp.txt", "/out/A.txt");
  const auto second = Written("/data/B.D/epatemp.txt", "/out/B.txt");
  // Computed without the limit: the test below looks for the first 25 bytes of this line in the
  // file.
  const std::string first_line = LineAfter("{\"old\":1}", first);
  ConversionLog log = FixedLog(path);
  ASSERT_EQ(log.Open(), std::nullopt);
  {
    // The line already there takes 10 bytes, nine characters and its LF, so 25 bytes of the next
    // line fit before the limit stops the write.
    test_support::FileSizeLimit limit(10 + 25);
    EXPECT_EQ(log.Append(first), NoticeFor(path, "File too large"));
    // The attempt adds nothing to the file either, as the content read after the limit's scope
    // shows.
    EXPECT_EQ(log.Append(second), std::nullopt);  // the same reason
    EXPECT_EQ(log.Flush(), std::nullopt);
  }
  EXPECT_EQ(ReadBytes(path), "{\"old\":1}\n" + first_line.substr(0, 25));
  // The same log object carries on once the limit is gone. It must end the torn line with an LF
  // first, or the new line would run into it and neither could be read.
  EXPECT_EQ(log.Append(second), std::nullopt);
  // The line cut short is left out of the chain.
  EXPECT_EQ(ReadBytes(path), "{\"old\":1}\n" + first_line.substr(0, 25) + "\n" + LineAfter("{\"old\":1}", second));
}

TEST(ConversionLog, TellsAFailureOnceAndAgainWhenItsReasonChanges) {
  batch::LogNotices notices("logs/conversions.jsonl");
  EXPECT_EQ(notices.Failed("No space left on device"),
            NoticeFor("logs/conversions.jsonl", "No space left on device"));
  EXPECT_EQ(notices.Failed("No space left on device"), std::nullopt);
  EXPECT_EQ(notices.Failed("Input/output error"), NoticeFor("logs/conversions.jsonl", "Input/output error"));
  // A reason told earlier is told again once another came between, so only the last reason is
  // remembered, not all those seen.
  EXPECT_EQ(notices.Failed("No space left on device"),
            NoticeFor("logs/conversions.jsonl", "No space left on device"));

  // As the batch command prints it.
  std::ostringstream err;
  // The line breaks of the notice come out as blanks on the console, which gives one line of
  // output for one notice.
  platform::ConsoleBackend console(err);
  console.MessageBox(batch::LogNoticeText("logs/conversions.jsonl", "No space left on device"), "Message",
                     platform::MB_OK);
  EXPECT_EQ(err.str(),
            "Message: Log: logs/conversions.jsonl cannot be written: No space left on device; conversions go on "
            "without it\n");
}

// The lines go to the file of the log's name: one renamed away (rotated)
// keeps what it held, a removed one is made again, a removed folder is a
// notice until it is back. On Windows nobody may rename or remove the log
// while it is open.
TEST(ConversionLog, FollowsTheNameOfTheLog) {
  TempDir dir;
  fs::create_directory(dir.Path() / "logs");
  const std::string path = dir.File("logs/log.jsonl");
  const std::string rotated = dir.File("logs/log.1.jsonl");
  std::vector<ConversionLogEntry> entries;
  std::vector<std::string> lines;  // each the first of its file
  for (const char* name : {"A", "B", "C", "D"}) {
    entries.push_back(Written(std::string("/data/") + name + ".D/epatemp.txt", std::string("/out/") + name + ".txt"));
    // Computed with no line before it, since each entry is meant to begin a file of its own; on
    // Windows, where the file cannot be renamed, the second is computed anew below.
    lines.push_back(LineAfter(std::nullopt, entries.back()));
  }
  ConversionLog log = FixedLog(path);
  // There is no call to Open here: Append opens the file itself when it has to.
  ASSERT_EQ(log.Append(entries[0]), std::nullopt);
  std::error_code error;
  // The error code overload is needed, because on Windows the rename is expected to fail and must
  // not throw.
  fs::rename(path, rotated, error);
#if defined(_WIN32)
  EXPECT_TRUE(error) << "renamed while open";
  EXPECT_EQ(log.Append(entries[1]), std::nullopt);
  EXPECT_EQ(ReadBytes(path), lines[0] + LineAfter(lines[0], entries[1]));
#else
  ASSERT_FALSE(error) << error.message();
  // The log must notice that its open file no longer bears the name. Otherwise this line would go
  // into the rotated file, which is checked to hold its first line alone. The chain starts anew
  // with the new file: prev is null.
  ASSERT_EQ(log.Append(entries[1]), std::nullopt);
  EXPECT_EQ(ReadBytes(rotated), lines[0]);
  EXPECT_EQ(ReadBytes(path), lines[1]);
  fs::remove(path);
  ASSERT_EQ(log.Append(entries[2]), std::nullopt);
  EXPECT_EQ(ReadBytes(path), lines[2]);
  fs::remove_all(dir.Path() / "logs");
  // Unlike a removed file, a removed folder is not made again by the log.
  EXPECT_EQ(log.Append(entries[3]), NoticeFor(path, "No such file or directory"));
  EXPECT_EQ(log.Append(entries[3]), std::nullopt);
  fs::create_directory(dir.Path() / "logs");
  // The entry refused twice goes through on the third attempt, with no notice that the log works
  // again. The file holds it once, as the refused attempts left nothing to be written later.
  ASSERT_EQ(log.Append(entries[3]), std::nullopt);
  EXPECT_EQ(log.Flush(), std::nullopt);
  EXPECT_EQ(ReadBytes(path), lines[3]);
#endif
}

// Each writer stands for processes of its own, one after the other: its own
// log and open file for every ten lines, opened while others write. Every
// tenth line is longer than a page. Whoever wrote the line before, each
// line names it.
TEST(ConversionLog, WritersAppendingAtOnceNeverMixTheirLines) {
  TempDir dir;
  const std::string path = dir.File("log.jsonl");
  constexpr std::size_t kWriters = 4;
  constexpr std::size_t kLines = 150;
  std::vector<std::vector<ConversionLogEntry>> entries(kWriters);
  // Keyed by the line without its prev field: which line comes before depends on how the threads
  // are scheduled and cannot be known here.
  std::map<std::string, int> expected;  // line -> times
  std::size_t expected_size = 0;
  for (std::size_t w = 0; w < kWriters; ++w) {
    for (std::size_t i = 0; i < kLines; ++i) {
      const std::string name = std::to_string(w) + "-" + std::to_string(i);
      auto entry = Written("/data/" + name + ".D/epatemp.txt", "/out/" + name + ".txt");
      // For i of 0 the text has 4000 characters, for 140 it has 4000 + 140 * 37 = 9180; the lines
      // between have at most 149. Long and short writes thus meet in the file.
      const std::size_t length = i % 10 == 0 ? 4000 + i * 37 : i;
      // A letter for each writer, so that pieces of two lines run together can be told apart in
      // the failure text.
      entry.notices = {"Message: " + std::string(length, static_cast<char>('a' + w))};
      const std::string line = batch::ConversionLogLine(entry, kSource, kTime, std::nullopt);
      // rfind takes the last prev, the field that closes the line, even if a notice should hold
      // the same characters.
      ++expected[line.substr(0, line.rfind(",\"prev\":"))];
      expected_size += line.size();
      entries[w].push_back(std::move(entry));
    }
  }
  std::vector<std::thread> writers;
  // One counter for each thread, so none is shared; they are read only after the joins. Nothing is
  // asserted inside the threads.
  std::vector<int> notices(kWriters, 0);
  for (std::size_t w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop changes it while the threads run; the rest is
    // referenced and outlives the joins.
    writers.emplace_back([&, w] {
      for (std::size_t first = 0; first < kLines; first += 10) {
        ConversionLog log = FixedLog(path);
        for (std::size_t i = first; i < first + 10; ++i) notices[w] += log.Append(entries[w][i]).has_value();
        notices[w] += log.Flush().has_value();
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(notices, std::vector<int>(kWriters, 0));

  const std::string bytes = ReadBytes(path);
  constexpr std::size_t kPrevHex = 64 + 2 - 4;  // "null" in the sizes counted, 64 hex digits in quotes in the lines
  // The sizes were counted with prev null. Of the 600 lines only the first keeps it; the other 599
  // are 62 bytes longer each, which makes 37138 bytes on top.
  EXPECT_EQ(bytes.size(), expected_size + (kWriters * kLines - 1) * kPrevHex);
  int strange = 0;
  int unlinked = 0;
  std::string before;  // the line before, without its LF
  for (std::size_t start = 0; start < bytes.size();) {
    // Without a final LF find returns npos; the minimum then takes the rest of the file as a line
    // and lets the loop end.
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string line = bytes.substr(start, end - start);
    const std::size_t link = line.rfind(",\"prev\":");
    const auto found = expected.find(line.substr(0, link));
    // The order of the conditions matters: the count is touched only when the line was found. It
    // starts at 1 and is used up by the first match, so a line that turns up a second time finds 0
    // and counts as strange.
    if (link == std::string::npos || found == expected.end() || found->second-- == 0) {
      // Only the first strange line is printed; one fault could otherwise fill the output with
      // hundreds of them. The totals are checked after the loop.
      if (++strange == 1) ADD_FAILURE() << "at byte " << start << ": " << line.substr(0, 300);
    }
    // Recomputed from the bytes just read, so the chain is checked in the order of the file,
    // whichever writer each line came from.
    const std::string prev = start == 0 ? "null" : "\"" + common::Sha256Hex(before) + "\"";
    if (link != std::string::npos && line.substr(link) != ",\"prev\":" + prev + "}") {
      if (++unlinked == 1) ADD_FAILURE() << "at byte " << start << ": " << line.substr(link);
    }
    before = line;
    start = end + 1;
  }
  EXPECT_EQ(strange, 0) << "lines not as written";
  EXPECT_EQ(unlinked, 0) << "lines that do not name the line before";
}

}  // namespace

namespace {

// The log of a data run, field by field against the files themselves.
TEST(ConversionLogOfARun, TellsWhichReportBecameWhichDataFile) {
  test_support::TempDir dir;
  batch_test::Put(dir, "seq/A.D/epatemp.txt", report_builder::TypicalReport(2));
  batch_test::Put(dir, "seq/B.D/epatemp.txt", "not a report\n");
  const std::string log_path = dir.File("log/conversions.jsonl");
  std::filesystem::create_directories(dir.Path() / "log");
  test_support::WriteBytes(log_path, "{\"earlier\":true}\n");
  std::ostringstream out;
  std::ostringstream err;
  const int status = batch::RunDataCommand(
      {"--log", log_path, "--dest", dir.File("out"), dir.File("seq"), dir.File("missing/epatemp.txt")}, out, err, false);
  // The run covers a good report, one that is not valid and one that is missing, and ends with
  // status 1; it still logs all three.
  EXPECT_EQ(status, 1);
  const std::string log = test_support::ReadBytes(log_path);
  // Lines are only ever added.
  ASSERT_EQ(log.rfind("{\"earlier\":true}\n", 0), 0u);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = log.find('\n', start);
    lines.push_back(log.substr(start, end - start));
    start = end + 1;
  }
  // The line that was there before and one for each of the three reports.
  ASSERT_EQ(lines.size(), 4u);
  // Each line names the one before it, the earlier version's line too.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].ends_with(",\"prev\":\"" + common::Sha256Hex(lines[i - 1]) + "\"}")) << lines[i];
  }
  // The log holds full paths in this system's own form.
  const auto quoted = [](const std::string& path) {
    std::string text;
    common::AppendJsonString(text, std::filesystem::path(path).make_preferred().string());
    return text;
  };
  // Stops at the opening quote of the mtime, whose value is not known to the test.
  const auto report_fields = [&](const std::string& report) {
    const std::string bytes = test_support::ReadBytes(report);
    return "\"report\":{\"path\":" + quoted(report) + ",\"size\":" + std::to_string(bytes.size()) + ",\"mtime\":\"";
  };
  // Index 0 is the line that was there before, and the missing report of index 3 is checked at the
  // end. A report that is not valid still gets a data file here, with its hash in the log.
  for (const auto& [index, report, data_file, outcome] :
       {std::tuple{1, dir.File("seq/A.D/epatemp.txt"), dir.File("out/A.txt"), "written"},
        std::tuple{2, dir.File("seq/B.D/epatemp.txt"), dir.File("out/B.txt"), "not valid"}}) {
    const std::string& line = lines[static_cast<std::size_t>(index)];
    EXPECT_NE(line.find(report_fields(report)), std::string::npos) << line;
    EXPECT_NE(line.find("\"sha256\":\"" + common::Sha256Hex(test_support::ReadBytes(report)) + "\"},"),
              std::string::npos)
        << line;
    // The hash is taken anew from the data file on disk, so it must have been logged for the
    // content the file finally has.
    EXPECT_NE(line.find("\"data_file\":{\"path\":" + quoted(data_file) + ",\"sha256\":\"" +
                        common::Sha256Hex(test_support::ReadBytes(data_file)) + "\"}"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(std::string("\"outcome\":\"") + outcome + "\""), std::string::npos) << line;
  }
  // The folder is spelled as it was given on the command line and the names found below it are
  // joined with kSep. The notice is JSON-escaped here because on Windows it holds backslashes.
  std::string notice;
  common::AppendJsonString(notice, "Message: File: " + dir.File("seq") + batch_test::kSep + "B.D" + batch_test::kSep +
                                       "epatemp.txt not valid");
  EXPECT_NE(lines[2].find("\"notices\":[" + notice + "]"), std::string::npos) << lines[2];
  // A report that could not be read: nothing of it is known, no data file.
  EXPECT_NE(lines[3].find("\"size\":null,\"mtime\":null,\"sha256\":null},\"data_file\":null,\"outcome\":\"failed\""),
            std::string::npos)
      << lines[3];
}

}  // namespace

namespace {

// A watch's lines say how the folder was watched.
TEST(ConversionLogOfARun, AWatchTellsHowItsFolderWasWatched) {
  test_support::TempDir dir;
  batch_test::Put(dir, "seq/A.D/epatemp.txt", report_builder::TypicalReport(2));
  // Dated an hour back, so that the report is older than the settle time of 0 passed below, even
  // if clock and file times differ slightly.
  std::filesystem::last_write_time(dir.File("seq/A.D/epatemp.txt"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  std::ostringstream out;
  std::ostringstream err;
  // With --once the command returns after its work instead of going on watching, so the test can
  // read the log.
  EXPECT_EQ(batch::RunWatchCommand({"--once", "--settle", "0", "--log", dir.File("log.jsonl"), "--dest",
                                    dir.File("out"), dir.File("seq")},
                                   out, err, false),
            0)
      << err.str();
  const std::string log = test_support::ReadBytes(dir.File("log.jsonl"));
  // The watched field stands between outcome and notices. The exact lines tested for
  // ConversionLogLine above do not have it, so it appears only where an entry sets it. As the log
  // is new, prev is null.
  EXPECT_NE(log.find("\"outcome\":\"written\",\"watched\":\"polled\",\"notices\":[],\"prev\":null}\n"),
            std::string::npos)
      << log;
}

}  // namespace
