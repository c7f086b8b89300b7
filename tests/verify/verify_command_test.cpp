// corvane-convert verify over small records that the converter's own log
// writer wrote, each changed in one way: what it finds, in its words, and
// its exit status.
#include "batch/verify_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/data_command.h"
#include "common/files/native_path.h"
#include "common/json_reader.h"
#include "common/sha256.h"
#include "pipeline/conversion_log.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/files.h"
#include "tests/support/report_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using batch::ConversionLogEntry;
using batch_test::Replaced;
using test_support::ReadBytes;
using test_support::WriteBytes;

// Goes into each line that Record appends. None of the expected findings quotes it: verify's words
// name the log, the line, the path and the time, so these three texts can change without touching
// the tables below.
const batch::ConversionLogSource kSource{"labpc", "lab", "1.0.0"};
// The clock handed to the log writer stands still at this value, which is what lets Expand put one
// fixed text in for {when}. The log keeps three digits of the second, so the trailing 456789
// nanoseconds are cut off and .123 remains.
constexpr std::int64_t kTime = 1797883985123456789;  // 2026-12-21T20:13:05.123Z

// A record as the converter writes it: for conversion i the report
// seq/R<i>.D/epatemp.txt, its data file out/R<i>.txt and a line of the log,
// written through the log writer itself.
class Record {
 public:
  // Conversions count from 1, so in a fresh record report i stands on line i of the log, and the
  // expected line numbers rely on that. With 0 conversions no log file exists yet, and a case can
  // write the log's first bytes itself.
  explicit Record(int conversions, const std::string& log_name = "conversions.jsonl") : log_(dir_.File(log_name)) {
    fs::create_directories(dir_.Path() / "out");
    for (int i = 1; i <= conversions; ++i) Convert(i);
  }

  // Converts report i (again): its report and data file get new bytes.
  void Convert(int i) {
    ++version_;
    const std::string report_bytes = "report " + std::to_string(i) + " version " + std::to_string(version_) + "\r\n";
    const std::string data_bytes = "data file " + std::to_string(i) + " version " + std::to_string(version_) + "\r\n";
    batch_test::Put(dir_, "seq/R" + std::to_string(i) + ".D/epatemp.txt", report_bytes);
    WriteBytes(DataFile(i), data_bytes);
    // The outcome is left at its default, which the log writes as "written"; the case with an
    // unknown outcome looks for that very word to replace it.
    ConversionLogEntry entry;
    entry.report_path = Report(i);
    entry.report_size = static_cast<long long>(report_bytes.size());
    // One second before the time of conversion, so a report is older than the line that tells of
    // it.
    entry.report_mtime = kTime - 1000000000;
    entry.report_sha256 = common::Sha256Hex(report_bytes);
    entry.data_file = ConversionLogEntry::DataFile{DataFile(i), common::Sha256Hex(data_bytes)};
    Append(entry);
  }

  // Opens the log anew for each entry, so the writer has to find the end of the chain in the file
  // as a test left it: cut short, padded with NUL bytes or followed by a foreign line. A failed
  // ASSERT returns from this method alone; the caller goes on.
  void Append(const ConversionLogEntry& entry) const {
    batch::ConversionLog log(log_, kSource, [] { return kTime; });
    ASSERT_EQ(log.Append(entry), std::nullopt);
  }

  // The lines of the log, without their LF; the last one without LF too.
  std::vector<std::string> Lines() const {
    const std::string bytes = ReadBytes(log_);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
      // For a last line without LF, find gives npos and min brings it down to the size of the
      // file, so the rest is taken as a line. "a\nb" gives a and b, and so does "a\nb\n": after
      // the final LF start equals the size and the loop ends without adding an empty line.
      const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
      lines.push_back(bytes.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  // Puts the given lines in place of the whole log and leaves each "prev" as it is. A caller that
  // changes a line and wants the chain to hold must call Rechain first. With last_ended false only
  // the final LF is dropped, as when writing stopped just there.
  void SetLines(const std::vector<std::string>& lines, bool last_ended = true) const {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\n";
    if (!last_ended && !bytes.empty()) bytes.pop_back();
    WriteBytes(log_, bytes);
  }

  const test_support::TempDir& Dir() const { return dir_; }
  const std::string& Log() const { return log_; }
  // Goes through TempDir::File, which turns the slashes into the platform's separator. That is the
  // form the log holds, and why the expected findings spell paths with {sep} instead of a slash.
  std::string Report(int i) const { return dir_.File("seq/R" + std::to_string(i) + ".D/epatemp.txt"); }
  std::string DataFile(int i) const { return dir_.File("out/R" + std::to_string(i) + ".txt"); }

  // `text` with {log}, {dir}, {when} and {sep} put in.
  std::string Expand(std::string text) const {
    text = Replaced(text, "{log}", log_);
    // The folder's path joined with an empty name ends in a separator, so the tables write
    // {dir}out with nothing between the two.
    text = Replaced(text, "{dir}", dir_.File(""));
    text = Replaced(text, "{when}", "2026-12-21T20:13:05.123Z");
    return Replaced(text, "{sep}", batch_test::kSep);
  }

 private:
  // Must stay declared before log_: members are initialized in the order of declaration, and the
  // constructor makes log_ from dir_.File.
  test_support::TempDir dir_;
  std::string log_;
  int version_ = 0;
};

// The line with its "prev" made to name `before` (the line, without LF), or
// null: as someone who knows how the chain is made would write it.
std::string Linked(const std::string& line, const std::optional<std::string>& before) {
  // The line must already have a "prev", as its last key: everything from there on is dropped and
  // written again. On a line without one, rfind gives npos, the whole line is kept with its
  // closing brace, and the text added after it makes it invalid JSON. A quote inside a JSON string
  // is escaped, so a path cannot match this pattern.
  const std::size_t link = line.rfind(",\"prev\":");
  // The link is the SHA-256 of the line before without its LF, in the form Lines() returns it. A
  // hash taken with the LF would match no line.
  const std::string prev = before ? "\"" + common::Sha256Hex(*before) + "\"" : "null";
  return line.substr(0, link) + ",\"prev\":" + prev + "}";
}

// Lines from `from` on made to name the line before each, as a rewrite of
// the log that recomputes the chain.
void Rechain(std::vector<std::string>& lines, std::size_t from) {
  // Has to run from the front. A line's hash covers its own "prev", so line i must have its final
  // form before line i + 1 can name it. From index 2 of four lines, the third is linked to the
  // second, then the fourth to the third as just rewritten. Index 0 gets null, having no line
  // before it.
  for (std::size_t i = from; i < lines.size(); ++i) {
    lines[i] = Linked(lines[i], i == 0 ? std::nullopt : std::optional<std::string>(lines[i - 1]));
  }
}

// Without "prev": as an earlier version wrote it.
std::string Unchained(const std::string& line) { return line.substr(0, line.rfind(",\"prev\":")) + "}"; }

// One run of verify, taken apart. Status starts at -1, which matches none of the 0, 1 and 2 the
// tests expect. When the output has no summary line, both summary and findings stay empty, so an
// empty findings list means "nothing found" only together with a summary.
struct Outcome {
  int status = -1;
  std::vector<std::string> findings;  // every line before the summary
  std::string summary;                // its first line
  std::string head;                   // the head line
  std::string err;
};

// Runs the command in-process and splits what it wrote to out. The head line is looked for over
// the whole output, because it is not part of the findings; these end where the summary begins.
Outcome Verify(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  outcome.status = batch::RunVerifyCommand(args, out, err);
  outcome.err = err.str();
  std::istringstream lines(out.str());
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  for (std::size_t i = 0; i < all.size(); ++i) {
    // rfind with position 0 tests for a prefix. It is case-sensitive, which keeps the "Head: "
    // finding that --head brings apart from the "head: " line.
    if (all[i].rfind("head: ", 0) == 0) outcome.head = all[i];
  }
  // The summary is the first line that begins with a number of lines.
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Findings begin with a word such as Message, Log, Head or FileError, so a leading digit marks
    // the summary. Searching for " line" without the s accepts both "1 line" and "4 lines". A
    // finding worded to begin with a digit and mention a line would be taken for the summary.
    if (!all[i].empty() && all[i][0] >= '0' && all[i][0] <= '9' && all[i].find(" line") != std::string::npos) {
      outcome.summary = all[i];
      outcome.findings.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  return outcome;
}

// One row of a table: a fresh record of that many conversions, a change made to it, and what
// verify must then say. Texts that begin with "Message: " go with status 1, while plain "Log: "
// and "Head: " notes leave it at 0. The options come last with a default so that rows without any
// can leave them out.
struct Case {
  const char* name;
  int conversions;
  std::function<void(Record&)> change;
  std::vector<std::string> findings;  // {log}, {dir}, {when}, {sep} put in
  std::string summary;
  int status;
  std::vector<std::string> options = {};  // before the log
};

// Builds a record of its own for each case, so no change leaks into the next one. The checks are
// EXPECT, so one wrong case shows its findings, summary and status together and the remaining
// cases still run. The error stream must be empty: what verify finds belongs on the output, also
// with status 1.
void Expect(const Case& c) {
  Record record(c.conversions);
  c.change(record);
  std::vector<std::string> args;
  // The options are expanded too, since a destination lies in the record's temporary folder and is
  // known only now.
  for (const std::string& option : c.options) args.push_back(record.Expand(option));
  args.push_back(record.Log());
  const Outcome outcome = Verify(args);
  std::vector<std::string> expected;
  for (const std::string& finding : c.findings) expected.push_back(record.Expand(finding));
  EXPECT_EQ(outcome.findings, expected) << c.name;
  EXPECT_EQ(outcome.summary, record.Expand(c.summary)) << c.name;
  EXPECT_EQ(outcome.status, c.status) << c.name << "\n" << outcome.err;
  EXPECT_EQ(outcome.err, "") << c.name;
}

const auto kNoChange = [](Record&) {};

TEST(Verify, FindsEachBreakInTheChain) {
  // Each row starts from four chained lines. A break is told at the line whose "prev" does not
  // fit, which is the one after the line that was touched. Data files are checked whether or not
  // the chain holds, so the counts go on being exact in the broken rows.
  const Case cases[] = {
      {"a record as written", 4, kNoChange, {}, "4 lines: chain intact, 4 data files verified, 0 changed, 0 missing", 0},
      {"a line edited",
       4,
       [](Record& r) {
         auto lines = r.Lines();
         lines[1] = Replaced(lines[1], "\"size\":", "\"size\":1");
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 3 does not follow line 2: it names a line that is in none of the logs (line 2 "
        "was changed, or lines between them were removed)"},
       "4 lines: chain broken, 4 data files verified, 0 changed, 0 missing",
       1},
      {"a line removed",
       4,
       [](Record& r) {
         auto lines = r.Lines();
         lines.erase(lines.begin() + 1);
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 2 does not follow line 1: it names a line that is in none of the logs (line 1 "
        "was changed, or lines between them were removed)"},
       "3 lines: chain broken, 3 data files verified, 0 changed, 0 missing",
       1},
      {"a line inserted, linked to the one before it",
       4,
       [](Record& r) {
         auto lines = r.Lines();
         lines.insert(lines.begin() + 2, Linked(Replaced(lines[1], "R2", "R9"), lines[1]));
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 4 does not follow line 3: it names line 2 as the line before it (lines were "
        "inserted or moved)",
        "Message: Data file: {dir}out{sep}R9.txt is missing; it was converted at {when} ({log}, line 3)"},
       "5 lines: chain broken, 4 data files verified, 0 changed, 1 missing",
       1},
      {"two lines swapped",
       4,
       [](Record& r) {
         auto lines = r.Lines();
         std::swap(lines[1], lines[2]);
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 2 does not follow line 1: it names line 3, which comes after it (lines were "
        "moved)",
        "Message: Log: {log}, line 3 does not follow line 2: it names line 1 as the line before it (lines were "
        "inserted or moved)",
        "Message: Log: {log}, line 4 does not follow line 3: it names line 2 as the line before it (lines were "
        "inserted or moved)"},
       "4 lines: chain broken, 4 data files verified, 0 changed, 0 missing",
       1},
      {"the first lines removed",
       4,
       [](Record& r) {
         auto lines = r.Lines();
         // Nothing inside the rest is broken. Only the first line shows the loss, as its "prev" is
         // not null and names a line that is not given.
         lines.erase(lines.begin(), lines.begin() + 2);
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 1 names a line before it that is in none of the logs given: the record does not "
        "start here (give its earlier files, oldest first)"},
       "2 lines: chain broken, 2 data files verified, 0 changed, 0 missing",
       1},
      {"a new chain in the middle of the file",
       4,
       [](Record& r) {
         auto lines = r.Lines();
         lines[2] = Linked(lines[2], std::nullopt);
         Rechain(lines, 3);
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 3 does not follow line 2: its \"prev\" is null, as if it began the file"},
       "4 lines: chain broken, 4 data files verified, 0 changed, 0 missing",
       1},
      {"\"prev\" taken out after chained lines",
       4,
       [](Record& r) {
         auto lines = r.Lines();
         lines[2] = Unchained(lines[2]);
         Rechain(lines, 3);
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 3 has no \"prev\", after chained lines: written by an earlier version, or its "
        "\"prev\" removed"},
       "4 lines: chain broken, 4 data files verified, 0 changed, 0 missing",
       1},
      {"the whole file rewritten with the chain made anew: nothing the chain alone can see",
       4,
       [](Record& r) {
         auto lines = r.Lines();
         lines.erase(lines.begin() + 1);
         Rechain(lines, 1);
         r.SetLines(lines);
       },
       {},
       "3 lines: chain intact, 3 data files verified, 0 changed, 0 missing",
       0},
  };
  for (const Case& c : cases) Expect(c);
}

// A line cut short by a power cut or a full disk, as the writer leaves it:
// the next line written starts on a line of its own and names the last
// whole line.
TEST(Verify, TellsALineCutShortAndWhetherAnythingAfterItIsLost) {
  const auto cut_then_convert = [](Record& r) {
    auto lines = r.Lines();
    r.SetLines({lines[0], lines[1], lines[2].substr(0, 40)}, false);
    r.Convert(4);
  };
  // A line cut short gives status 1 even where the chain counts as intact. Where only the line end
  // is lost, the line can still be read, so its data file is verified and three are counted; a
  // line cut within its text loses its data file from the count.
  const Case cases[] = {
      {"in the middle: nothing else lost",
       3,
       cut_then_convert,
       {"Message: Log: {log}, line 3 is cut short (a power cut or a full disk); the line after it follows on from the "
        "one before it: nothing else is lost"},
       "4 lines: chain intact (1 cut short), 3 data files verified, 0 changed, 0 missing",
       1},
      {"in the middle, and the line after it not following on",
       3,
       [&](Record& r) {
         cut_then_convert(r);
         auto lines = r.Lines();
         lines.erase(lines.begin() + 1);
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 2 is cut short (a power cut or a full disk); the line after it does not follow on "
        "from the one before it",
        "Message: Log: {log}, line 3 does not follow line 2: it names a line that is in none of the logs (line 2 was "
        "changed, or lines between them were removed)"},
       "3 lines: chain broken (1 cut short), 2 data files verified, 0 changed, 0 missing",
       1},
      {"the file cut in its last line",
       3,
       [](Record& r) {
         const std::string bytes = ReadBytes(r.Log());
         // The line ends in 64 hex digits, a quote, a brace and the LF, 67 bytes together. Taking
         // off 30 cuts within the digits of "prev", so the last line is no longer JSON and its
         // data file is not counted.
         WriteBytes(r.Log(), bytes.substr(0, bytes.size() - 30));
       },
       {"Message: Log: {log}, line 3 is cut short (a power cut, a full disk, or the file cut there); it is the last "
        "line of the record"},
       "3 lines: chain intact (1 cut short), 2 data files verified, 0 changed, 0 missing",
       1},
      {"only its line end lost",
       3,
       [](Record& r) { r.SetLines(r.Lines(), false); },
       {"Message: Log: {log}, line 3 has no line end: it is cut short (a power cut, a full disk, or the file cut "
        "there); it is the last line of the record"},
       "3 lines: chain intact (1 cut short), 3 data files verified, 0 changed, 0 missing",
       1},
      {"NUL bytes where a power cut left the end of the file",
       2,
       [](Record& r) {
         WriteBytes(r.Log(), ReadBytes(r.Log()) + std::string(300, '\0'));
         r.Convert(3);
       },
       {"Message: Log: {log}, line 3 is cut short (a power cut or a full disk); the line after it follows on from the "
        "one before it: nothing else is lost"},
       "4 lines: chain intact (1 cut short), 3 data files verified, 0 changed, 0 missing",
       1},
      {"the very first line",
       0,
       [](Record& r) {
         // The record was made with no conversions, so this stump is the whole log. The line
         // written after it has no whole line to name, and that must count as following on.
         WriteBytes(r.Log(), "{\"time\":\"2026-12-21T20:1");
         r.Convert(1);
       },
       {"Message: Log: {log}, line 1 is cut short (a power cut or a full disk); the line after it follows on from the "
        "one before it: nothing else is lost"},
       "2 lines: chain intact (1 cut short), 1 data file verified, 0 changed, 0 missing",
       1},
      {"more lines cut short at the start than are looked at for a log",
       0,
       [](Record& r) {
         std::string cut;
         // Each stump has its LF, so these are ten lines of their own. Verify has to read past
         // them to the one whole line at the end instead of deciding that the file is no
         // conversion log.
         for (int i = 0; i < 10; ++i) cut += "{\"time\":\"2026-12-21T20:1\n";
         WriteBytes(r.Log(), cut);
         r.Convert(1);
       },
       std::vector<std::string>(10, "Message: Log: {log}, line * is cut short (a power cut or a full disk); the line "
                                    "after it follows on from the one before it: nothing else is lost"),
       "11 lines: chain intact (10 cut short), 1 data file verified, 0 changed, 0 missing",
       1},
  };
  // Copied, not referenced, because the findings are changed below and the table is const.
  for (Case c : cases) {
    // Line numbers in order where a case leaves them to the table.
    for (std::size_t i = 0; i < c.findings.size(); ++i) {
      c.findings[i] = Replaced(c.findings[i], "line *", "line " + std::to_string(i + 1));
    }
    Expect(c);
  }
}

TEST(Verify, AcceptsAnUnchainedStartAndRotatedFiles) {
  // Lines an earlier version wrote, then lines of this one, which name them.
  Record record(4);
  auto lines = record.Lines();
  lines[0] = Unchained(lines[0]);
  lines[1] = Unchained(lines[1]);
  Rechain(lines, 2);
  record.SetLines(lines);
  Outcome outcome = Verify({record.Log()});
  EXPECT_EQ(outcome.findings,
            std::vector<std::string>{record.Expand(
                "Log: {log}, lines 1 to 2 were written by an earlier version, without \"prev\": an unchained start of 2 "
                "lines")});
  EXPECT_EQ(outcome.summary, "4 lines: chain intact (2 unchained), 4 data files verified, 0 changed, 0 missing");
  EXPECT_EQ(outcome.status, 0);

  // The same record rotated: the older file, then the one the writer made
  // anew, which starts its own chain; then one whose first line names the
  // older file's last.
  const std::string older = record.Dir().File("conversions.jsonl.1");
  // The older file holds just the two unchained lines and stays the same through the loop; only
  // the newer log is rewritten.
  WriteBytes(older, lines[0] + "\n" + lines[1] + "\n");
  for (const bool linked : {false, true}) {
    std::vector<std::string> newer = {lines[2], lines[3]};
    // Without a link the newer log begins with null, as after a rotation, which brings one more
    // note but no failure. With it, its first line names the last line of the older file. The
    // second line is linked again in both rounds, since the first has a new hash.
    newer[0] = Linked(newer[0], linked ? std::optional<std::string>(lines[1]) : std::nullopt);
    Rechain(newer, 1);
    record.SetLines(newer);
    outcome = Verify({older, record.Log()});
    std::vector<std::string> expected = {
        "Log: " + older + ", lines 1 to 2 were written by an earlier version, without \"prev\": an unchained start of 2 "
        "lines"};
    if (!linked) {
      expected.push_back(record.Expand("Log: {log} starts a chain of its own (\"prev\" is null, as after a rotation): "
                                       "its first line does not name ") + older + ", line 2");
    }
    EXPECT_EQ(outcome.findings, expected) << linked;
    EXPECT_EQ(outcome.summary, "4 lines: chain intact (2 unchained), 4 data files verified, 0 changed, 0 missing");
    EXPECT_EQ(outcome.head, record.Expand("head: " + common::Sha256Hex(newer[1]) + " ({log}, line 2)"));
    EXPECT_EQ(outcome.status, 0) << linked;
  }

  // Given newest first, the files do not follow on.
  outcome = Verify({record.Log(), older});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.findings.front(),
            record.Expand("Message: Log: {log}, line 1 names line 2 of ") + older +
                ", which comes after it (lines were moved, or the logs are not given oldest first)");
}

TEST(Verify, ChecksEachDataFileByItsLatestLine) {
  const Case cases[] = {
      {"changed",
       3,
       [](Record& r) { WriteBytes(r.DataFile(2), "edited by hand\r\n"); },
       {"Message: Data file: {dir}out{sep}R2.txt has changed since it was converted at {when} ({log}, line 2)"},
       "3 lines: chain intact, 2 data files verified, 1 changed, 0 missing",
       1},
      {"missing",
       3,
       [](Record& r) { fs::remove(r.DataFile(3)); },
       {"Message: Data file: {dir}out{sep}R3.txt is missing; it was converted at {when} ({log}, line 3)"},
       "3 lines: chain intact, 2 data files verified, 0 changed, 1 missing",
       1},
      {"a folder in its place",
       2,
       [](Record& r) {
         // The path still exists, so the file is neither missing nor changed. It gets a count of
         // its own, which the summary shows only when there is something to tell.
         fs::remove(r.DataFile(1));
         fs::create_directory(r.DataFile(1));
       },
       {"FileError: Can't perform one of the following file operations: Open, Seek, Read, Close: {dir}out{sep}R1.txt: "
        "Is a directory"},
       "2 lines: chain intact, 1 data file verified, 0 changed, 0 missing, 1 cannot be read",
       1},
      {"converted again: the latest line counts",
       2,
       [](Record& r) { r.Convert(1); },
       {},
       "3 lines: chain intact, 2 data files verified, 0 changed, 0 missing",
       0},
      {"a later line that wrote no data file leaves the earlier one",
       2,
       [](Record& r) {
         ConversionLogEntry failed;
         failed.report_path = r.Report(1);
         failed.outcome = data_conv::ReportOutcome::kInUse;
         r.Append(failed);
         WriteBytes(r.DataFile(1), "changed\r\n");
       },
       {"Message: Data file: {dir}out{sep}R1.txt has changed since it was converted at {when} ({log}, line 1)"},
       "3 lines: chain intact, 1 data file verified, 1 changed, 0 missing",
       1},
      {"a file in the destination that no line names",
       2,
       [](Record& r) {
         WriteBytes(r.Dir().File("out/Copied.txt"), "copied in by hand\r\n");
         // Of the two files added by hand only the .txt one is reported; a file with another
         // ending in the destination is not taken for a data file.
         WriteBytes(r.Dir().File("out/notes.doc"), "not a data file\r\n");
       },
       {"Message: Data file: {dir}out{sep}Copied.txt was not written by the converter: no line of the log names it"},
       "2 lines: chain intact, 2 data files verified, 0 changed, 0 missing, 1 not written by the converter",
       1,
       {"--dest", "{dir}out"}},
      {"the destination named another way",
       2,
       kNoChange,
       {},
       "2 lines: chain intact, 2 data files verified, 0 changed, 0 missing, 0 not written by the converter",
       0,
       {"--dest", "{dir}out{sep}.{sep}"}},
  };
  for (const Case& c : cases) Expect(c);
}

TEST(Verify, ChecksTheReportsWhenAsked) {
  // What is found in the reports changes the findings and the status but not this summary line:
  // their counts stand on a separate "reports: " line after it, which Outcome does not keep. The
  // last row removes a report without the option and must pass.
  const Case cases[] = {
      {"as converted",
       2,
       kNoChange,
       {},
       "2 lines: chain intact, 2 data files verified, 0 changed, 0 missing",
       0,
       {"--reports"}},
      {"changed",
       2,
       [](Record& r) { WriteBytes(r.Report(2), "reprocessed\r\n"); },
       {"Message: Report: {dir}seq{sep}R2.D{sep}epatemp.txt no longer has the SHA-256 it was converted from at {when} "
        "({log}, line 2): reprocessed and not yet converted, or changed afterwards"},
       "2 lines: chain intact, 2 data files verified, 0 changed, 0 missing",
       1,
       {"--reports"}},
      {"gone",
       2,
       [](Record& r) { fs::remove(r.Report(1)); },
       {"Message: Report: {dir}seq{sep}R1.D{sep}epatemp.txt is not there any more; it was converted at {when} ({log}, "
        "line 1)"},
       "2 lines: chain intact, 2 data files verified, 0 changed, 0 missing",
       1,
       {"--reports"}},
      {"not looked at without --reports",
       2,
       [](Record& r) { fs::remove(r.Report(1)); },
       {},
       "2 lines: chain intact, 2 data files verified, 0 changed, 0 missing",
       0},
  };
  for (const Case& c : cases) Expect(c);
}

// A head noted from an earlier run of verify, then the log appended to and
// changed in several ways.
TEST(Verify, ChecksAHeadNotedEarlier) {
  // Has no summary and no options, since the test itself runs verify twice: once to note the head,
  // and once with --head after the change.
  struct HeadCase {
    const char* name;
    std::function<void(Record&)> change;
    std::vector<std::string> findings;  // {head} put in too
    int status;
  };
  const HeadCase cases[] = {
      {"lines added since", [](Record& r) { r.Convert(4); }, {"Head: {head} is in its place: {log}, line 3"}, 0},
      {"rewritten since, with the chain made anew",
       [](Record& r) {
         auto lines = r.Lines();
         lines[1] = Replaced(lines[1], "\"size\":", "\"size\":1");
         Rechain(lines, 2);
         r.SetLines(lines);
       },
       {"Message: Head: {head} is in none of the logs: the record was rewritten, or lines removed, since it was "
        "noted"},
       1},
      {"the line after it removed",
       [](Record& r) {
         r.Convert(4);
         r.Convert(5);
         auto lines = r.Lines();
         lines.erase(lines.begin() + 3);
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 4 does not follow line 3: it names a line that is in none of the logs (line 3 was "
        "changed, or lines between them were removed)",
        "Message: Head: {head} is {log}, line 3, but not in its place: the lines around it do not follow on"},
       1},
  };
  for (const HeadCase& c : cases) {
    Record record(3);
    const Outcome before = Verify({record.Log()});
    ASSERT_EQ(before.head.substr(0, 6), "head: ");
    // The line reads "head: ", then 64 hex digits, then the place in brackets. The ASSERT before
    // it stops the test when there is no head line, where substr from 6 would throw.
    const std::string head = before.head.substr(6, 64);
    EXPECT_EQ(head, common::Sha256Hex(record.Lines().back()));
    c.change(record);
    const Outcome outcome = Verify({"--head", head, record.Log()});
    std::vector<std::string> expected;
    // {head} is put in last because Expand does not know it; the value exists only once the first
    // run is over.
    for (const std::string& finding : c.findings) expected.push_back(Replaced(record.Expand(finding), "{head}", head));
    EXPECT_EQ(outcome.findings, expected) << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
  }
}

// What is not a conversion log, or not all of one, gets one clear line; a
// log that cannot be opened is a FileError line and status 2.
TEST(Verify, TellsWhatIsNotALog) {
  // Needs no Record: `make` writes the input into an empty folder and returns the path to give to
  // verify, which then stands for {path} in the findings.
  struct InputCase {
    const char* name;
    std::function<std::string(const test_support::TempDir&)> make;  // the path given
    std::vector<std::string> findings;                              // {path} put in
    int status;
  };
  const auto file = [](const std::string& bytes) {
    // Captures the bytes by value. The function returned here is called from the loop further
    // down, when the string passed to `file` is long gone.
    return [bytes](const test_support::TempDir& dir) {
      WriteBytes(dir.File("given"), bytes);
      return dir.File("given");
    };
  };
  const InputCase cases[] = {
      {"a folder",
       [](const test_support::TempDir& dir) { return dir.File(""); },
       {"FileError: Can't perform one of the following file operations: Open, Seek, Read, Close: {path}: Is a "
        "directory"},
       2},
      {"not there",
       [](const test_support::TempDir& dir) { return dir.File("missing.jsonl"); },
       {"FileError: Can't perform one of the following file operations: Open, Seek, Read, Close: {path}: " +
        test_support::NoSuchFileReason()},
       2},
      {"an empty file", file(""), {"Log: {path} holds no line"}, 0},
      {"lines that are not JSON",
       file("date,report,data file\r\n2026-12-21,A.D,A.txt\r\n"),
       {"Message: Log: {path} is not a conversion log: its line 1 is not JSON: no value where one must be at byte 1"},
       1},
      {"JSON over several lines",
       file("{\n  \"time\": \"2026-12-21T20:13:05.123Z\",\n  \"host\": \"labpc\"\n}\n"),
       {"Message: Log: {path} is not a conversion log: its line 2 is not JSON: more after the value at byte 9"},
       1},
      {"JSON lines of another program",
       file("{\"level\":\"info\",\"msg\":\"started\"}\n{\"level\":\"info\",\"msg\":\"stopped\"}\n"),
       {"Message: Log: {path} is not a conversion log: its line 1 is JSON but not a line of the log: no \"time\""},
       1},
      {"one line longer than any of the log's, and no line end",
       file(std::string(3 << 20, 'x')),
       {"Message: Log: {path} is not a conversion log: its line 1 is longer than any line of the log"},
       1},
  };
  for (const InputCase& c : cases) {
    test_support::TempDir dir;
    const std::string path = c.make(dir);
    // Taken after the input is made, so a later difference can only come from verify, which must
    // leave the folder as it found it.
    const auto before = test_support::Snapshot(dir.Path().string());
    const Outcome outcome = Verify({path});
    std::vector<std::string> expected;
    for (const std::string& finding : c.findings) expected.push_back(Replaced(finding, "{path}", path));
    if (c.status == 2) {
      EXPECT_EQ(outcome.summary, "") << c.name;
    } else {
      EXPECT_EQ(outcome.findings, expected) << c.name;
    }
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(test_support::Snapshot(dir.Path().string()), before) << c.name << ": nothing written";
  }
}

// Lines of a log that are not the log's, among lines that are.
TEST(Verify, TellsEachLineThatIsNotALineOfTheLog) {
  const Case cases[] = {
      {"JSON of another kind added by hand, which the next writer then names",
       2,
       [](Record& r) {
         WriteBytes(r.Log(), ReadBytes(r.Log()) + "{\"note\":\"checked by QA\"}\n");
         r.Convert(3);
       },
       {"Message: Log: {log}, line 3 is JSON but not a line of the conversion log: no \"time\""},
       "4 lines: chain intact (1 not of the log), 3 data files verified, 0 changed, 0 missing",
       1},
      {"a sha256 that is not one",
       2,
       [](Record& r) {
         auto lines = r.Lines();
         const std::size_t at = lines[1].find("\"data_file\"");
         lines[1] = Replaced(lines[1], lines[1].substr(lines[1].find("sha256\":\"", at) + 9, 64), "ABC");
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 2 is JSON but not a line of the conversion log: \"sha256\" is not 64 lower-case "
        "hex digits"},
       "2 lines: chain intact (1 not of the log), 1 data file verified, 0 changed, 0 missing",
       1},
      {"an outcome it does not know",
       2,
       [](Record& r) {
         auto lines = r.Lines();
         lines[0] = Replaced(lines[0], "\"outcome\":\"written\"", "\"outcome\":\"done\"");
         Rechain(lines, 1);
         r.SetLines(lines);
       },
       {"Message: Log: {log}, line 1 is JSON but not a line of the conversion log: \"outcome\" is not an outcome"},
       "2 lines: chain intact (1 not of the log), 1 data file verified, 0 changed, 0 missing",
       1},
  };
  for (const Case& c : cases) Expect(c);
}

TEST(Verify, RefusesAWrongCommandLine) {
  Record record(1);
  struct UsageCase {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string help = "Try 'corvane-convert --help'.\n";
  // A wrong option gives the message and the hint to --help; a destination that cannot be used
  // gives its message alone. Both end with status 2. The 63 letters with a g have the right length
  // but are not hex, and "./conversions.jsonl" is the same log spelled another way, so comparing
  // the texts would not find the repeat.
  const UsageCase cases[] = {
      {{}, "corvane-convert: no log given\n" + help},
      {{"--head", "abc", record.Log()}, "corvane-convert: --head needs a head: the 64 hex digits verify printed\n" + help},
      {{"--head", std::string(63, 'a') + "g", record.Log()},
       "corvane-convert: --head needs a head: the 64 hex digits verify printed\n" + help},
      {{"--jobs", "0", record.Log()}, "corvane-convert: --jobs needs a number from 1 to 256\n" + help},
      {{"--json=yes", record.Log()}, "corvane-convert: unknown option --json=yes\n" + help},
      {{record.Log(), record.Dir().File("./conversions.jsonl")},
       "corvane-convert: the log " + record.Dir().File("./conversions.jsonl") + " is given twice\n" + help},
      // As for the other commands, a destination that cannot be used.
      {{"--dest", record.Dir().File("nowhere"), record.Log()},
       "corvane-convert: cannot look for data files in " + record.Dir().File("nowhere") + ": it does not exist\n"},
      {{"--dest", record.Log(), record.Log()},
       "corvane-convert: cannot look for data files in " + record.Log() + ": not a folder\n"},
  };
  for (const UsageCase& c : cases) {
    const Outcome outcome = Verify(c.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, c.err);
  }
  // A head in upper case, as PowerShell shows hashes, is the same head.
  std::string head = common::Sha256Hex(record.Lines().back());
  // Digits stay as they are and a to f become A to F. The cast to unsigned char is what toupper
  // requires of a char value.
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Verify({"--head", head, record.Log()}).status, 0);
}

}  // namespace

namespace {

// --json: one JSON line per finding and one for the summary, each a
// document of its own, the names' exact bytes under "_hex" keys.
TEST(Verify, GivesJsonLinesForScripts) {
  Record record(3);
  auto lines = record.Lines();
  lines[0] = Replaced(lines[0], "\"size\":", "\"size\":1");
  record.SetLines(lines);
  WriteBytes(record.DataFile(3), "changed\r\n");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(batch::RunVerifyCommand({"--json", "--dest", record.Dir().File("out"), record.Log()}, out, err), 1);
  std::istringstream text(out.str());
  std::vector<std::string> json;
  for (std::string line; std::getline(text, line);) json.push_back(line);
  // Must be an ASSERT, since the three elements are used by index below.
  ASSERT_EQ(json.size(), 3u) << out.str();
  common::JsonDocument document;
  common::JsonError error;
  for (const std::string& line : json) ASSERT_TRUE(document.Parse(line, error)) << line << ": " << error.what;

  ASSERT_TRUE(document.Parse(json[0], error));
  common::JsonValue link = document.Root();
  EXPECT_EQ(link.Find("finding").Text(), "names unknown");
  EXPECT_TRUE(link.Find("fails").Is(common::JsonType::kTrue));
  EXPECT_EQ(link.Find("at").Find("log").Text(), record.Log());
  EXPECT_EQ(link.Find("at").Find("line").Text(), "2");
  EXPECT_EQ(link.Find("before").Find("line").Text(), "1");
  // The text is the same as in the plain output but without "Message: " in front; here the "fails"
  // key tells whether a finding counts as a failure.
  EXPECT_EQ(link.Find("message").Text(),
            record.Expand("Log: {log}, line 2 does not follow line 1: it names a line that is in none of the logs "
                          "(line 1 was changed, or lines between them were removed)"));

  ASSERT_TRUE(document.Parse(json[1], error));
  const common::JsonValue changed = document.Root();
  EXPECT_EQ(changed.Find("finding").Text(), "changed");
  EXPECT_EQ(changed.Find("path").Text(), record.DataFile(3));
  EXPECT_EQ(changed.Find("converted").Text(), "2026-12-21T20:13:05.123Z");
  EXPECT_EQ(changed.Find("sha256_now").Text(), common::Sha256Hex("changed\r\n"));
  EXPECT_EQ(changed.Find("at").Find("line").Text(), "3");

  ASSERT_TRUE(document.Parse(json[2], error));
  const common::JsonValue summary = document.Root().Find("summary");
  EXPECT_EQ(summary.Find("lines").Text(), "3");
  EXPECT_EQ(summary.Find("chain").Text(), "broken");
  EXPECT_EQ(summary.Find("verified").Text(), "2");
  EXPECT_EQ(summary.Find("changed").Text(), "1");
  EXPECT_EQ(summary.Find("missing").Text(), "0");
  EXPECT_EQ(summary.Find("unaccounted").Text(), "0");
  // Null says that the reports were not looked at, because --reports is not given; counts of 0
  // would read as if they had been.
  EXPECT_TRUE(summary.Find("reports").Is(common::JsonType::kNull));
  // The head is that of the last line even though the chain is broken further up.
  EXPECT_EQ(summary.Find("head").Text(), common::Sha256Hex(record.Lines().back()));
  EXPECT_EQ(summary.Find("head_at").Find("line").Text(), "3");
  EXPECT_TRUE(summary.Find("verified_all").Is(common::JsonType::kFalse));
}

// What the threads find is told in the same order and words for any number
// of them.
TEST(Verify, TellsTheSameForAnyNumberOfThreads) {
  Record record(60);
  for (int i = 1; i <= 60; i += 7) WriteBytes(record.DataFile(i), "changed\r\n");
  // Has to come after the changed files are written, because 36 is in both series. Nine files are
  // changed (1, 8, ... 57) and six removed (3, 14, ... 58); the removal wins for 36, leaving 8
  // changed, 6 missing and 46 verified. The other way round, the write would bring file 36 back.
  for (int i = 3; i <= 60; i += 11) fs::remove(record.DataFile(i));
  for (int i = 5; i <= 60; i += 13) WriteBytes(record.Report(i), "changed\r\n");
  const auto run = [&](const char* jobs) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = batch::RunVerifyCommand({"--jobs", jobs, "--reports", record.Log()}, out, err);
    // The status is put in front of the output, so one comparison covers both.
    return std::to_string(status) + "\n" + out.str();
  };
  const std::string one = run("1");
  // The run with one thread is checked against known counts first; otherwise the runs below could
  // agree on a wrong result. Reports 5, 18, 31, 44 and 57 are the five changed ones.
  EXPECT_NE(one.find("60 lines: chain intact, 46 data files verified, 8 changed, 6 missing\nreports: 55 as converted, 5 "
                     "changed, 0 not there any more\n"),
            std::string::npos)
      << one;
  for (const char* jobs : {"2", "8"}) EXPECT_EQ(run(jobs), one) << jobs;
}

// The log stays open in a writer meanwhile (Windows: a writer shares it for
// reading only with others who let it go on writing).
TEST(Verify, ReadsALogAWriterHoldsOpen) {
  Record record(2);
  // Lives to the end of the test, so the log is still open in the writer while verify reads it.
  batch::ConversionLog writer(record.Log(), kSource, [] { return kTime; });
  ASSERT_EQ(writer.Open(), std::nullopt);
  EXPECT_EQ(Verify({record.Log()}).status, 0);
}

// A record that the data command itself wrote over two runs, with names of
// all kinds.
TEST(Verify, PassesTheRecordOfConversionRuns) {
  test_support::TempDir dir;
  const std::string report = report_builder::TypicalReport(3);
  // Windows allows no control character in a name.
  const bool tab = fs::path::preferred_separator == '/';
  for (const char* name : {"seq/A1.D", "seq/M\xc3\xbcller \xe6\xb8\xac.D", tab ? "seq/tab\there.D" : "seq/tab.D"}) {
    const std::string path = dir.File(std::string(name) + "/epatemp.txt");
    fs::create_directories(common::ToPath(path).parent_path());
    WriteBytes(path, report);
  }
  // This one is converted too: with the three above it makes four data files, and two runs over
  // four reports give the eight lines expected below.
  batch_test::Put(dir, "seq/B.D/epatemp.txt", "not a report\r\n");
  const std::string log = dir.File("log/conversions.jsonl");
  fs::create_directories(dir.Path() / "log");
  for (int run = 0; run < 2; ++run) {
    std::ostringstream out;
    std::ostringstream err;
    batch::RunDataCommand({"--log", log, "--dest", dir.File("out"), dir.File("seq")}, out, err, false);
  }
  const Outcome outcome = Verify({"--dest", dir.File("out"), "--reports", log});
  EXPECT_EQ(outcome.findings, std::vector<std::string>{});
  EXPECT_EQ(outcome.summary,
            "8 lines: chain intact, 4 data files verified, 0 changed, 0 missing, 0 not written by the converter");
  EXPECT_EQ(outcome.status, 0);
  // What follows needs the file whose name holds a tab, which exists only where such names are
  // allowed.
  if (!tab) return;
  // A name's control characters are shown, not sent to the terminal.
  WriteBytes(dir.File("out/tab\there.txt"), "changed\r\n");
  const Outcome changed = Verify({log});
  ASSERT_EQ(changed.findings.size(), 1u);
  EXPECT_NE(changed.findings[0].find("tab\\x09here.txt has changed"), std::string::npos) << changed.findings[0];
}

#if !defined(_WIN32)
// A name that is not UTF-8 is logged with its exact bytes, and found by them.
TEST(Verify, FindsDataFilesByTheExactBytesOfTheirNames) {
  test_support::TempDir dir;
  // The byte fc cannot occur in UTF-8, so the log has to carry the path a second time as hex
  // digits; the check for "path_hex" below makes sure that this really happened before verify is
  // tried on it.
  const std::string name = "M\xfcller";  // Latin-1
  batch_test::Put(dir, "seq/" + name + ".D/epatemp.txt", report_builder::TypicalReport(2));
  const std::string log = dir.File("conversions.jsonl");
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(batch::RunDataCommand({"--log", log, "--dest", dir.File("out"), dir.File("seq")}, out, err, false), 0)
      << err.str();
  ASSERT_NE(ReadBytes(log).find("\"path_hex\""), std::string::npos);
  EXPECT_EQ(Verify({"--dest", dir.File("out"), "--reports", log}).status, 0);
  WriteBytes(dir.File("out/" + name + ".txt"), "changed\r\n");
  const Outcome outcome = Verify({log});
  // The data command uses the real clock, so the time is read from the log itself: the first line
  // begins with {"time":", which is 9 bytes, and the time up to its Z takes 24.
  EXPECT_EQ(outcome.findings,
            std::vector<std::string>{"Message: Data file: " + dir.File("out/" + name + ".txt") +
                                     " has changed since it was converted at " +
                                     ReadBytes(log).substr(9, 24) + " (" + log + ", line 1)"});
}
#endif

}  // namespace
