/*
 * Checks conversion logs and the files they name, and prints each finding and then a summary, as
 * text or as JSON. RunVerifyCommand turns the arguments into verify::Options, opens the logs and
 * passes Verification::Run a callback that prints the findings. Texts words findings and the
 * summary for people; FindingJson and SummaryJson build their JSON with JsonLine, and FindingJson
 * takes its message from Texts. A place in a log holds the log's index in options.logs, so the
 * order of that list must not change once checking begins.
 */
#include "batch/verify_command.h"

#include <optional>
#include <string_view>

#include "batch/arguments.h"
#include "batch/jobs.h"
#include "batch/usage.h"
#include "common/files/path_text.h"
#include "common/files/raw_file.h"
#include "common/json_text.h"
#include "common/messages.h"
#include "verify/verify.h"

namespace batch {

namespace {

constexpr const char* kVerifyHelp =
    "Usage: corvane-convert verify [--dest DIR] [--reports] [--head HASH] [--json] [--jobs N] [--] LOG...\n"
    "\n"
    "Checks the conversion log LOG, and the files it names, without writing\n"
    "anything. Several logs are one record, oldest first (a log and the files\n"
    "it was rotated into). Each line of the log names the line before it by its\n"
    "SHA-256, so a line removed, changed, inserted or moved breaks the chain.\n"
    "Each data file whose latest line says it was written must be there with\n"
    "the SHA-256 that line gives.\n"
    "\n"
    "One line per finding on standard output, then the summary and the head:\n"
    "the SHA-256 of the last line, which --head checks later. Exit status: 0\n"
    "when everything verifies, 1 when anything does not, 2 for a usage error or\n"
    "a log that cannot be opened.\n"
    "\n"
    "Options:\n"
    "  --dest DIR   also name each data file in DIR that no line accounts for\n"
    "  --reports    also check that each report still has the SHA-256 it was\n"
    "               converted from\n"
    "  --head HASH  check that the line of a head noted earlier is still in the\n"
    "               chain, in its place\n"
    "  --json       one JSON line per finding and one for the summary\n"
    "  --jobs N     read the files on N threads (default: the number of cores,\n"
    "               at most 4)\n"
    "  --           the arguments after it are logs, even if they begin with -\n"
    "  --help       show this help\n";

using verify::AfterCut;
using verify::Finding;
using verify::FindingKind;
using verify::Place;
using verify::Summary;

// A text as printed: control characters (C0, DEL and C1) shown as \xHH,
// whatever the output goes to, so that a name in a log cannot drive a
// terminal.
std::string Shown(std::string_view text) {
  // Goes byte by byte. C1 characters take two bytes in UTF-8, C2 80 to C2 9F, so a C2 is judged
  // together with the byte after it. ESC becomes \x1B and U+0085 becomes \xC2\x85, while an e with
  // an acute accent (C3 A9) passes unchanged. A backslash passes too, so the result cannot be
  // turned back into the original for certain.
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  // The high four bits pick the first digit and the low four the second: 0x1B gives 1, then B.
  const auto escape = [&](unsigned char byte) {
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xF];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The 0 stands for the end of the text. It lies outside 80 to 9F, so a C2 in last place is not
    // taken for the start of a pair.
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    if (byte < 0x20 || byte == 0x7F) {
      escape(byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      escape(byte);
      escape(next);
      // The second byte is already written; without this step the loop would meet it again and
      // append it raw.
      ++i;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

// Words places, findings and the summary. It holds a reference to the list of logs, not a copy, so
// the list must outlive it. Log() does not check its index: each Place has to come from a
// verification of the same list.
class Texts {
 public:
  explicit Texts(const std::vector<std::string>& logs) : logs_(logs) {}

  const std::string& Log(std::size_t log) const { return logs_[log]; }

  // "FILE, line N"
  std::string At(const Place& at) const { return Log(at.log) + ", line " + std::to_string(at.line); }

  // "line N", with its file when that is not the file of `from`.
  std::string Line(const Place& at, const Place& from) const {
    std::string text = "line " + std::to_string(at.line);
    if (at.log != from.log) text += " of " + Log(at.log);
    return text;
  }

  // An absent digest gives an empty text, so the callers that word a head need no test of their
  // own.
  static std::string Hex(const std::optional<verify::Digest>& digest) {
    return digest ? common::HexOf(*digest) : std::string();
  }

  // The caption and text of the line for `finding`; an empty caption for
  // what is told without failing.
  std::pair<std::string_view, std::string> Of(const Finding& f) const {
    using std::to_string;
    const std::string_view message = common::kMessageCaption;
    // Built for each finding, also for kinds that do not use it, so f.at.log has to be a valid
    // index even for a head that is in none of the logs.
    const std::string converted = " at " + f.converted + " (" + At(f.at) + ")";
    // The empty captions below and verify::Fails have to agree: the text output shows the one, and
    // the JSON output writes the other as "fails".
    switch (f.kind) {
      case FindingKind::kLogUnreadable:
        return {common::kFileErrorCaption, std::string(common::kFileErrorText) + ": " + Log(f.at.log) + ": " + f.detail};
      case FindingKind::kLogEmpty: return {{}, "Log: " + Log(f.at.log) + " holds no line"};
      case FindingKind::kNotALog:
        return {message, "Log: " + Log(f.at.log) + " is not a conversion log: its " + Line(f.other, f.at) + " " +
                             f.detail};
      case FindingKind::kCutShort: {
        std::string text = "Log: " + At(f.at);
        // Any detail at all switches the wording to the missing line end. The detail itself is not
        // part of this text; FindingJson adds it as a member of its own.
        text += f.detail.empty() ? " is cut short" : " has no line end: it is cut short";
        // What can be said of the cause and the loss depends on what follows the cut line: only
        // kIntact allows the statement that nothing else is lost.
        switch (f.after) {
          case AfterCut::kIntact:
            return {message, text + " (a power cut or a full disk); the line after it follows on from the one before "
                                    "it: nothing else is lost"};
          case AfterCut::kBroken:
            return {message, text + " (a power cut or a full disk); the line after it does not follow on from the "
                                    "one before it"};
          case AfterCut::kLast:
            return {message, text + " (a power cut, a full disk, or the file cut there); it is the last line of the "
                                    "record"};
          case AfterCut::kNotLast:
            return {message, text + " (a power cut, a full disk, or the file cut there); it is the last line of its "
                                    "file"};
        }
        return {message, text};
      }
      case FindingKind::kNotJson: return {message, "Log: " + At(f.at) + " is not JSON: " + f.detail};
      case FindingKind::kNotOurs:
        return {message, "Log: " + At(f.at) + " is JSON but not a line of the conversion log: " + f.detail};
      case FindingKind::kTooLong:
        return {message, "Log: " + At(f.at) + " is not a line of the conversion log: " + f.detail};
      case FindingKind::kUnchained: {
        std::string lines = f.at.log == f.other.log ? Log(f.at.log) + ", lines " + to_string(f.at.line) + " to " +
                                                          to_string(f.other.line)
                                                    : "lines from " + At(f.at) + " to " + At(f.other);
        if (f.count == 1) lines = At(f.at);
        return {{}, "Log: " + lines + " were written by an earlier version, without \"prev\": an unchained start of " +
                        to_string(f.count) + (f.count == 1 ? " line" : " lines")};
      }
      case FindingKind::kOwnChain:
        return {{}, "Log: " + Log(f.at.log) + " starts a chain of its own (\"prev\" is null, as after a rotation): "
                        "its first line does not name " + At(f.other)};
      case FindingKind::kNoPrev:
        return {message, "Log: " + At(f.at) + " has no \"prev\", after chained lines: written by an earlier "
                                              "version, or its \"prev\" removed"};
      case FindingKind::kNewChain:
        return {message, "Log: " + At(f.at) + " does not follow " + Line(f.before, f.at) +
                             ": its \"prev\" is null, as if it began the file"};
      case FindingKind::kStartNotGiven:
        return {message, "Log: " + At(f.at) + " names a line before it that is in none of the logs given: the "
                                              "record does not start here (give its earlier files, oldest first)"};
      case FindingKind::kNamesEarlier:
        return {message, "Log: " + At(f.at) + " does not follow " + Line(f.before, f.at) + ": it names " +
                             Line(f.other, f.at) + " as the line before it (lines were inserted or moved)"};
      case FindingKind::kNamesLater:
        if (f.before.line == 0) {
          return {message, "Log: " + At(f.at) + " names " + Line(f.other, f.at) +
                               ", which comes after it (lines were moved, or the logs are not given oldest first)"};
        }
        return {message, "Log: " + At(f.at) + " does not follow " + Line(f.before, f.at) + ": it names " +
                             Line(f.other, f.at) + ", which comes after it (lines were moved)"};
      case FindingKind::kNamesUnknown:
        return {message, "Log: " + At(f.at) + " does not follow " + Line(f.before, f.at) +
                             ": it names a line that is in none of the logs (" + Line(f.before, f.at) +
                             " was changed, or lines between them were removed)"};
      case FindingKind::kChanged:
        return {message, "Data file: " + f.path + " has changed since it was converted" + converted};
      case FindingKind::kMissing:
        return {message, "Data file: " + f.path + " is missing; it was converted" + converted};
      case FindingKind::kUnreadable:
      case FindingKind::kReportUnreadable:
        return {common::kFileErrorCaption, std::string(common::kFileErrorText) + ": " + f.path + ": " + f.detail};
      case FindingKind::kUnaccounted:
        return {message, "Data file: " + f.path + " was not written by the converter: no line of the log names it"};
      case FindingKind::kReportChanged:
        return {message, "Report: " + f.path + " no longer has the SHA-256 it was converted from" + converted +
                             ": reprocessed and not yet converted, or changed afterwards"};
      case FindingKind::kReportMissing:
        return {message, "Report: " + f.path + " is not there any more; it was converted" + converted};
      case FindingKind::kHeadFound:
        return {{}, "Head: " + Hex(f.sha256) + " is in its place: " + At(f.at)};
      case FindingKind::kHeadNotFound:
        return {message, "Head: " + Hex(f.sha256) + " is in none of the logs: the record was rewritten, or lines "
                                                    "removed, since it was noted"};
      case FindingKind::kHeadOutOfPlace:
        return {message, "Head: " + Hex(f.sha256) + " is " + At(f.at) +
                             ", but not in its place: the lines around it do not follow on"};
    }
    // Reached only by a value that has no case above. As the switch has no default, a compiler can
    // warn when a new kind is added without its text.
    return {message, "?"};
  }

  // The summary's lines, without line ends.
  std::vector<std::string> SummaryText(const Summary& s) const {
    using std::to_string;
    std::vector<std::string> lines;
    std::string text = to_string(s.lines) + (s.lines == 1 ? " line" : " lines") + ": ";
    // The number of lines is tested first: without any line there is no chain to call intact or
    // broken.
    text += s.lines == 0 ? "no chain" : s.chain_intact ? "chain intact" : "chain broken";
    std::string notes;
    // Gathers the notes in brackets: the first opens with " (" and later ones with ", ", and a
    // count of 0 adds nothing. With 2 unchained and 1 cut short the result is " (2 unchained, 1
    // cut short"; the closing bracket is added after the last note, and only if there is one.
    const auto note = [&](std::uint64_t n, const char* what) {
      if (n == 0) return;
      notes += notes.empty() ? " (" : ", ";
      notes += to_string(n) + " " + what;
    };
    note(s.unchained, "unchained");
    note(s.cut_short, "cut short");
    note(s.not_log_lines, "not of the log");
    if (!notes.empty()) text += notes + ")";
    text += ", " + to_string(s.verified) + (s.verified == 1 ? " data file" : " data files") + " verified, " +
            to_string(s.changed) + " changed, " + to_string(s.missing) + " missing";
    if (s.unreadable > 0) text += ", " + to_string(s.unreadable) + " cannot be read";
    // Set but 0 differs from not set: the first prints "0 not written by the converter", the
    // second prints nothing because it was not counted.
    if (s.unaccounted) text += ", " + to_string(*s.unaccounted) + " not written by the converter";
    lines.push_back(text);
    // reports_verified speaks for all the report counts: the others are plain numbers and cannot
    // say that the reports were not checked.
    if (s.reports_verified) {
      text = "reports: " + to_string(*s.reports_verified) + " as converted, " + to_string(s.reports_changed) +
             " changed, " + to_string(s.reports_missing) + " not there any more";
      if (s.reports_unreadable > 0) text += ", " + to_string(s.reports_unreadable) + " cannot be read";
      lines.push_back(text);
    }
    // head_at is used only together with a head; without one it names no line.
    lines.push_back("head: " + (s.head ? Hex(s.head) + " (" + At(s.head_at) + ")" : std::string("none, no whole line")));
    return lines;
  }

 private:
  const std::vector<std::string>& logs_;
};

// JSON: texts as the log writes them, with a "_hex" twin for bytes that
// are not UTF-8.
class JsonLine {
 public:
  // The opening brace alone tells Key() that no member is there yet, so the first one gets no
  // comma. Done() puts the closing brace on a copy and leaves line_ open.
  JsonLine() { line_ = "{"; }
  JsonLine& Text(std::string_view key, std::string_view text) {
    Key(key);
    // JSON text has to be valid UTF-8. Other bytes are told twice: as a repaired text under the
    // key itself, and exactly, in hex, under the twin. A "path" with the bytes 61 80 also gets
    // "path_hex":"6180".
    if (common::IsUtf8(text)) {
      common::AppendJsonString(line_, text);
      return *this;
    }
    common::AppendJsonString(line_, common::ValidUtf8(text));
    Key(std::string(key) + "_hex");
    line_ += '"';
    common::AppendHex(line_, text);
    line_ += '"';
    return *this;
  }
  // `json` goes in without quotes or a check, so it has to be a complete JSON value already: a
  // number, true, false, null or what Done() returned.
  JsonLine& Raw(std::string_view key, std::string_view json) {
    Key(key);
    line_ += json;
    return *this;
  }
  JsonLine& Number(std::string_view key, std::uint64_t n) { return Raw(key, std::to_string(n)); }
  JsonLine& Bool(std::string_view key, bool value) { return Raw(key, value ? "true" : "false"); }
  std::string Done() { return line_ + "}"; }

 private:
  void Key(std::string_view key) {
    if (line_.size() > 1) line_ += ',';
    common::AppendJsonString(line_, key);
    line_ += ':';
  }
  std::string line_;
};

// These words are the "finding" values of the JSON output, so changing one changes what a program
// reading that output has to match.
std::string_view KindWord(FindingKind kind) {
  switch (kind) {
    case FindingKind::kLogUnreadable: return "log unreadable";
    case FindingKind::kLogEmpty: return "log empty";
    case FindingKind::kNotALog: return "not a log";
    case FindingKind::kCutShort: return "cut short";
    case FindingKind::kNotJson: return "not json";
    case FindingKind::kNotOurs: return "not of the log";
    case FindingKind::kTooLong: return "too long";
    case FindingKind::kUnchained: return "unchained";
    case FindingKind::kOwnChain: return "own chain";
    case FindingKind::kNoPrev: return "no prev";
    case FindingKind::kNewChain: return "new chain";
    case FindingKind::kStartNotGiven: return "start not given";
    case FindingKind::kNamesEarlier: return "names earlier";
    case FindingKind::kNamesLater: return "names later";
    case FindingKind::kNamesUnknown: return "names unknown";
    case FindingKind::kChanged: return "changed";
    case FindingKind::kMissing: return "missing";
    case FindingKind::kUnreadable: return "unreadable";
    case FindingKind::kUnaccounted: return "unaccounted";
    case FindingKind::kReportChanged: return "report changed";
    case FindingKind::kReportMissing: return "report missing";
    case FindingKind::kReportUnreadable: return "report unreadable";
    case FindingKind::kHeadFound: return "head found";
    case FindingKind::kHeadNotFound: return "head not found";
    case FindingKind::kHeadOutOfPlace: return "head out of place";
  }
  return "?";
}

// The "after" value of a cut line. kNotLast is a line that ends its file while the record goes on
// in another, hence "last of its file".
std::string_view AfterWord(AfterCut after) {
  switch (after) {
    case AfterCut::kIntact: return "intact";
    case AfterCut::kBroken: return "broken";
    case AfterCut::kLast: return "last";
    case AfterCut::kNotLast: return "last of its file";
  }
  return "?";
}

std::string PlaceJson(const Texts& texts, const Place& at) {
  JsonLine place;
  place.Text("log", texts.Log(at.log));
  if (at.line > 0) place.Number("line", at.line);
  return place.Done();
}

// Members without a value are left out rather than written empty, so a reader has to expect a
// missing "path", "converted", "sha256_now" or "detail". SummaryJson does the opposite and writes
// null.
std::string FindingJson(const Texts& texts, const Finding& f) {
  const auto [caption, text] = texts.Of(f);
  JsonLine line;
  line.Text("finding", KindWord(f.kind)).Bool("fails", verify::Fails(f.kind)).Text("message", text);
  // Some findings have no place in a log: a file that no line names, a file that could not be read
  // and has no line, and a head found nowhere. An "at" would point to a log that has nothing to do
  // with them.
  const bool about_file = f.kind == FindingKind::kUnaccounted ||
                          ((f.kind == FindingKind::kUnreadable) && f.at.line == 0);
  const bool about_head = f.kind == FindingKind::kHeadNotFound;
  if (!about_file && !about_head) line.Raw("at", PlaceJson(texts, f.at));
  switch (f.kind) {
    // The two kinds that name a known line write it as "names" and then fall through to "before",
    // which they share with the two kinds below. Where there is no line before, "before" holds the
    // log without a "line".
    case FindingKind::kNamesEarlier:
    case FindingKind::kNamesLater: line.Raw("names", PlaceJson(texts, f.other)); [[fallthrough]];
    case FindingKind::kNamesUnknown:
    case FindingKind::kNewChain: line.Raw("before", PlaceJson(texts, f.before)); break;
    case FindingKind::kUnchained: line.Raw("to", PlaceJson(texts, f.other)).Number("count", f.count); break;
    case FindingKind::kOwnChain: line.Raw("after", PlaceJson(texts, f.other)); break;
    case FindingKind::kNotALog: line.Raw("line", PlaceJson(texts, f.other)); break;
    case FindingKind::kCutShort: line.Text("after", AfterWord(f.after)); break;
    default: break;
  }
  if (!f.path.empty()) line.Text("path", f.path);
  if (!f.converted.empty()) line.Text("converted", f.converted);
  // The same field holds the digest looked for with --head or the digest of a file; the kind
  // decides which key it gets.
  if (f.sha256) line.Text(f.kind == FindingKind::kHeadFound || about_head || f.kind == FindingKind::kHeadOutOfPlace
                              ? "head"
                              : "sha256",
                          Texts::Hex(f.sha256));
  if (f.sha256_now) line.Text("sha256_now", Texts::Hex(f.sha256_now));
  if (!f.detail.empty()) line.Text("detail", f.detail);
  return line.Done();
}

// Writes the same keys at each run. What was not checked is null, so "unaccounted":null means that
// the files were not looked for, and "unaccounted":0 that they were and none was found.
std::string SummaryJson(const Texts& texts, const Summary& s, std::size_t logs) {
  JsonLine summary;
  summary.Number("logs", logs).Number("lines", s.lines).Text("chain", s.lines == 0 ? "none" : s.chain_intact ? "intact" : "broken");
  summary.Number("unchained", s.unchained).Number("cut_short", s.cut_short).Number("not_of_the_log", s.not_log_lines);
  summary.Number("verified", s.verified).Number("changed", s.changed).Number("missing", s.missing);
  summary.Number("unreadable", s.unreadable);
  if (s.unaccounted) {
    summary.Number("unaccounted", *s.unaccounted);
  } else {
    summary.Raw("unaccounted", "null");
  }
  if (s.reports_verified) {
    JsonLine reports;
    reports.Number("verified", *s.reports_verified).Number("changed", s.reports_changed);
    reports.Number("missing", s.reports_missing).Number("unreadable", s.reports_unreadable);
    summary.Raw("reports", reports.Done());
  } else {
    summary.Raw("reports", "null");
  }
  // "head" and "head_at" are given together or are null together.
  if (s.head) {
    summary.Text("head", Texts::Hex(s.head)).Raw("head_at", PlaceJson(texts, s.head_at));
  } else {
    summary.Raw("head", "null").Raw("head_at", "null");
  }
  summary.Bool("verified_all", !s.failed);
  // The outer object with its one member "summary" sets this line apart from the findings, which
  // begin with "finding".
  return JsonLine().Raw("summary", summary.Done()).Done();
}

// Lower case first, so that a head noted in capitals is accepted too. Text that ParseDigest
// refuses gives nothing, which the caller tells as a usage error.
std::optional<verify::Digest> HeadFrom(const std::string& text) {
  verify::Digest digest;
  if (!verify::ParseDigest(common::AsciiLower(text), digest)) return std::nullopt;
  return digest;
}

}  // namespace

// Settles the arguments before the verification is made, so a usage error comes without findings.
// kExitNotices means that a check failed; kExitUsage covers both a bad argument and a log that
// cannot be opened.
int RunVerifyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Arguments parsed = ParseArguments(
      args, {{"--dest", "a folder"}, {"--head", "a head: the 64 hex digits verify printed"}, {"--jobs", kJobsWanted}},
      {"--reports", "--json"});
  // Asked before the problem, so that --help is answered even beside a wrong argument.
  if (parsed.help) {
    out << kVerifyHelp;
    return kExitOk;
  }
  if (!parsed.problem.empty()) return UsageError(err, parsed.problem);
  verify::Options options;
  if (const std::string problem = JobsFrom(parsed, options.jobs); !problem.empty()) return UsageError(err, problem);
  if (const auto head = parsed.values.find("--head"); head != parsed.values.end()) {
    options.head = HeadFrom(head->second);
    if (!options.head) return UsageError(err, "--head needs a head: the 64 hex digits verify printed");
  }
  options.logs = parsed.positional;
  if (options.logs.empty()) return UsageError(err, "no log given");
  // The limit also bounds the comparison of pairs below, which grows with the square of the number
  // of logs.
  if (options.logs.size() > verify::kMaxLogs) return UsageError(err, "too many logs given");
  // One file twice would read as a record of its lines twice over.
  for (std::size_t i = 0; i < options.logs.size(); ++i) {
    // Starting at i + 1 compares each pair once and no log with itself: 4 logs take 6 comparisons.
    // The files are compared and not the names, because two paths can lead to one file.
    for (std::size_t j = i + 1; j < options.logs.size(); ++j) {
      if (common::raw_file::SameFile(options.logs[i], options.logs[j])) {
        return UsageError(err, "the log " + options.logs[j] + " is given twice");
      }
    }
  }
  options.reports = parsed.flags.count("--reports") != 0;
  const bool json = parsed.flags.count("--json") != 0;
  if (const auto dest = parsed.values.find("--dest"); dest != parsed.values.end()) {
    options.destination = dest->second;
    const common::raw_file::Attributes folder = common::raw_file::AttributesOf(options.destination);
    // False both for a missing path and for one that is a file; `exists` then picks the wording.
    if (!folder.folder) {
      err << "corvane-convert: cannot look for data files in " << Shown(options.destination) << ": "
          << (folder.exists ? "not a folder" : "it does not exist") << '\n';
      return kExitUsage;
    }
  }

  // Refers to options.logs, which must stay as it is from here on.
  const Texts texts(options.logs);
  // The escaping is done here and not in Texts, because FindingJson needs the plain text: an
  // escape made earlier would end up inside the JSON message.
  const auto print = [&](const Finding& finding) {
    if (json) {
      out << FindingJson(texts, finding) << '\n';
      return;
    }
    const auto [caption, text] = texts.Of(finding);
    if (!caption.empty()) out << caption << ": ";
    out << Shown(text) << '\n';
  };
  verify::Verification verification(options);
  const auto problems = verification.Open();
  for (const auto& problem : problems) print(Finding(FindingKind::kLogUnreadable, {problem.log, 0}).Detail(problem.reason));
  if (!problems.empty()) {
    out.flush();
    return kExitUsage;
  }
  // Run() calls `print` for its findings, so those lines come out before the summary, which is
  // complete only when it returns.
  const Summary summary = verification.Run(print);
  if (json) {
    out << SummaryJson(texts, summary, options.logs.size()) << '\n';
  } else {
    for (const std::string& line : texts.SummaryText(summary)) out << Shown(line) << '\n';
  }
  out.flush();
  return summary.failed ? kExitNotices : kExitOk;
}

}  // namespace batch
