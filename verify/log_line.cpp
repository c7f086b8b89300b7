/*
 * Decides what kind of line a run of bytes is and takes from it the facts the chain and the file
 * checks use. ReadLogLine drops trailing NUL bytes, parses the rest and passes the root to
 * ReadOurs, which goes through the keys one after the other with a Reader. The first key that is
 * wrong ends the reading, and its reason travels back through the string the Reader refers to. The
 * LogLine is filled as the keys are read, so after any verdict but kOurs it may hold a mixture of
 * this line and an earlier one.
 */
#include "verify/log_line.h"

#include <array>

#include "common/json_text.h"
#include "data_conv/report_outcome.h"
#include "pipeline/conversion_log.h"

namespace verify {

namespace {

using common::JsonType;
using common::JsonValue;

// Capitals give -1, so hashes and "_hex" texts are accepted in lower case only.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Lower-case hex, two digits a byte, into the bytes.
bool ParseHexBytes(std::string_view hex, std::string& bytes) {
  // An odd count would leave half a byte and make hex[i + 1] run past the end. "c3a9" gives the
  // two bytes 195 (12 * 16 + 3) and 169 (10 * 16 + 9).
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// Empty text is no number: this is what refuses a time that ends in ".Z". For a size, it refuses a
// sign, a point or an exponent.
bool IsDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// 2026-12-21T20:13:05.123Z: UTC, with or without a fraction.
bool IsUtcTime(std::string_view time) {
  // The shape takes 19 characters and the Z one more, hence 20. It is the form that is checked,
  // digits and separators, not the range of a month or an hour.
  if (time.size() < 20 || time.back() != 'Z') return false;
  const std::string_view shape = "dddd-dd-ddTdd:dd:dd";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? time[i] < '0' || time[i] > '9' : time[i] != shape[i]) return false;
  }
  // What lies between the seconds and the Z: for a time of 24 characters ending in "05.123Z" these
  // are the 24 - 19 - 1 = 4 characters ".123".
  const std::string_view rest = time.substr(shape.size(), time.size() - shape.size() - 1);
  return rest.empty() || (rest.front() == '.' && IsDigits(rest.substr(1)));
}

// Reads the members of one line, giving the first thing that is not as the
// writer makes it.
class Reader {
 public:
  // Holds a reference to the caller's string, which has to outlive the Reader.
  explicit Reader(std::string& why) : why_(why) {}

  // Returns false so that a check can set the reason and give up in one statement.
  bool Fail(std::string why) {
    why_ = std::move(why);
    return false;
  }

  static std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

  // The member `key` of `object`, of one of the types given.
  bool Member(const JsonValue& object, std::string_view key, std::initializer_list<JsonType> types, JsonValue& value,
              const char* kind) {
    // `value` is set even when the type is wrong; `kind` serves only the message, so it has to be
    // worded to suit `types`.
    value = object.Find(key);
    if (!value.Exists()) return Fail("no " + Quoted(key));
    for (const JsonType type : types) {
      if (value.Is(type)) return true;
    }
    return Fail(Quoted(key) + " is not " + kind);
  }

  // A text with its "_hex" twin, if any: the exact bytes.
  bool Text(const JsonValue& object, std::string_view key, std::string& bytes) {
    JsonValue text;
    if (!Member(object, key, {JsonType::kString}, text, "a string")) return false;
    const std::string hex_key = std::string(key) + "_hex";
    const JsonValue hex = object.Find(hex_key);
    if (!hex.Exists()) {
      bytes = text.Text();
      return true;
    }
    if (!hex.Is(JsonType::kString) || !ParseHexBytes(hex.Text(), bytes)) {
      return Fail(Quoted(hex_key) + " is not lower-case hex");
    }
    // The two forms must agree: the readable text has to be what ValidUtf8 makes of the exact
    // bytes. Otherwise the line would show one path and have another one checked.
    if (common::ValidUtf8(bytes) != text.Text()) return Fail(Quoted(hex_key) + " does not match " + Quoted(key));
    return true;
  }

  bool Sha256(const JsonValue& object, std::string_view key, Digest& digest) {
    JsonValue value;
    if (!Member(object, key, {JsonType::kString}, value, "64 hex digits")) return false;
    if (!ParseDigest(value.Text(), digest)) return Fail(Quoted(key) + " is not 64 lower-case hex digits");
    return true;
  }

 private:
  std::string& why_;
};

// `line` is used again for one line after another, so what a line may lack (the report's hash, the
// data file, "prev") is reset or flagged here. data_file_path and data_file_sha256 count only when
// has_data_file is true, prev_sha256 only when prev is kHash.
bool ReadOurs(const JsonValue& root, LogLine& line, std::string& why) {
  Reader read(why);
  if (!root.Is(JsonType::kObject)) return read.Fail("not an object");
  JsonValue value;
  if (!read.Member(root, "time", {JsonType::kString}, value, "a time")) return false;
  if (!IsUtcTime(value.Text())) return read.Fail("\"time\" is not a UTC time");
  line.time = value.Text();
  std::string ignored;
  // These must be there and well formed for the line to be the log's, but their values are not
  // kept.
  for (const char* key : {"host", "account", "version"}) {
    if (!read.Text(root, key, ignored)) return false;
  }

  JsonValue report;
  if (!read.Member(root, "report", {JsonType::kObject}, report, "an object")) return false;
  if (!read.Text(report, "path", line.report_path)) return false;
  if (!read.Member(report, "size", {JsonType::kNumber, JsonType::kNull}, value, "a size")) return false;
  if (value.Is(JsonType::kNumber) && !IsDigits(value.Text())) return read.Fail("\"size\" is not a size");
  if (!read.Member(report, "mtime", {JsonType::kString, JsonType::kNull}, value, "a time")) return false;
  if (value.Is(JsonType::kString) && !IsUtcTime(value.Text())) return read.Fail("\"mtime\" is not a UTC time");
  // Null is let through here, before Sha256, which takes strings only; report_sha256 then stays
  // empty and CheckFiles has nothing to compare that report with.
  if (!read.Member(report, "sha256", {JsonType::kString, JsonType::kNull}, value, "64 hex digits")) return false;
  line.report_sha256.reset();
  if (value.Is(JsonType::kString)) {
    Digest digest;
    if (!read.Sha256(report, "sha256", digest)) return false;
    line.report_sha256 = digest;
  }

  JsonValue data_file;
  if (!read.Member(root, "data_file", {JsonType::kObject, JsonType::kNull}, data_file, "an object")) return false;
  line.has_data_file = data_file.Is(JsonType::kObject);
  if (line.has_data_file) {
    if (!read.Text(data_file, "path", line.data_file_path)) return false;
    if (!read.Sha256(data_file, "sha256", line.data_file_sha256)) return false;
  }

  if (!read.Member(root, "outcome", {JsonType::kString}, value, "an outcome")) return false;
  using data_conv::ReportOutcome;
  bool known = false;
  // Compared with the words OutcomeWord gives, not with a second list of texts here; a new outcome
  // has to be added to this list, or its lines are taken as not the log's.
  for (const ReportOutcome outcome : {ReportOutcome::kWritten, ReportOutcome::kNotValid, ReportOutcome::kEndedEarly,
                                      ReportOutcome::kInUse, ReportOutcome::kFailed}) {
    known = known || value.Text() == batch::OutcomeWord(outcome);
  }
  if (!known) return read.Fail("\"outcome\" is not an outcome");

  if (!read.Member(root, "notices", {JsonType::kArray}, value, "an array")) return false;
  for (JsonValue notice = value.First(); notice.Exists(); notice = notice.Next()) {
    if (!notice.Is(JsonType::kString)) return read.Fail("\"notices\" holds what is not a string");
  }

  // A missing "prev" is no fault of the line itself; it is recorded as kAbsent and left for the
  // chain to judge.
  line.prev = LogLine::Prev::kAbsent;
  const JsonValue prev = root.Find("prev");
  if (prev.Exists()) {
    if (prev.Is(JsonType::kNull)) {
      line.prev = LogLine::Prev::kNull;
    } else if (prev.Is(JsonType::kString) && ParseDigest(prev.Text(), line.prev_sha256)) {
      line.prev = LogLine::Prev::kHash;
    } else {
      return read.Fail("\"prev\" is neither null nor 64 lower-case hex digits");
    }
  }
  return true;
}

}  // namespace

bool ParseDigest(std::string_view hex, Digest& digest) {
  // The length is checked before any digit is read: 32 bytes need 64 digits, and the loop then
  // stays within `hex`. A wrong digit further on leaves `digest` partly overwritten.
  if (hex.size() != 2 * digest.size()) return false;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = HexDigit(hex[2 * i]);
    const int low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

LineVerdict ReadLogLine(std::string_view bytes, common::JsonDocument& document, LogLine& line) {
  LineVerdict verdict;
  // A power cut may leave the end of a file as NUL bytes.
  std::string_view text = bytes;
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  // Nothing but NUL bytes counts as cut short, while a line with no bytes at all goes on and
  // becomes "an empty line".
  if (text.empty() && !bytes.empty()) return {LineKind::kCutShort, {}};
  common::JsonError error;
  if (!document.Parse(text, error)) {
    // Only a text that begins like a line of the log, with '{', can be one cut short; any other
    // broken text is not JSON.
    if (error.cut_short && !text.empty() && text.front() == '{') return {LineKind::kCutShort, {}};
    if (bytes.empty()) return {LineKind::kNotJson, "an empty line"};
    // The offset counts from 0 and the message from 1: an error at offset 0 is told as byte 1.
    return {LineKind::kNotJson, error.what + " at byte " + std::to_string(error.offset + 1)};
  }
  // The JSON was whole, so the NUL bytes after it are not the mark of a line cut short.
  if (text.size() != bytes.size()) return {LineKind::kNotJson, "NUL bytes after the JSON"};
  if (!ReadOurs(document.Root(), line, verdict.why)) verdict.kind = LineKind::kNotOurs;
  return verdict;
}

}  // namespace verify
