/*
 * Builds each JSON line by hand in a string and appends it to a log that other processes may also
 * be extending. The append passes a callback to the file object, so the line is built from the end
 * of the file as found at that moment and its hash link names the line really before it. Failures
 * go through one notice filter shared by opening, writing and syncing; an empty result therefore
 * means that there is nothing to show, not that the call succeeded.
 */
#include "pipeline/conversion_log.h"

#include <algorithm>

#include "common/json_text.h"
#include "common/sha256.h"
#include "common/system_identity.h"

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "0.0.0"
#endif

namespace batch {

namespace {

constexpr int kTimeDigits = 3;   // the line's time, to the millisecond
constexpr int kMtimeDigits = 9;  // a file's time, to the nanosecond

// "key":
void AppendKey(std::string& out, std::string_view key) {
  // The key goes in unescaped, so callers must pass names that need no escaping.
  out += '"';
  out += key;
  out += "\":";
}

// "key":"text", and "key_hex":"..." after it when the text is not UTF-8.
void AppendText(std::string& out, std::string_view key, std::string_view text) {
  AppendKey(out, key);
  if (common::IsUtf8(text)) {
    common::AppendJsonString(out, text);
    return;
  }
  common::AppendJsonString(out, common::ValidUtf8(text));
  out += ",\"";
  out += key;
  out += "_hex\":\"";
  // Taken from the original text, since the repaired one above has lost the stray bytes. A text of
  // the single byte FF gives "ff" here.
  common::AppendHex(out, text);
  out += '"';
}

// "key":"text" for a text that is ASCII (times, words, hex digits) and so
// needs no "_hex"; valid JSON whatever it holds.
void AppendPlain(std::string& out, std::string_view key, std::string_view text) {
  AppendKey(out, key);
  common::AppendJsonString(out, common::ValidUtf8(text));
}

void AppendNull(std::string& out, std::string_view key) {
  AppendKey(out, key);
  out += "null";
}

// "notices":[...], and "notices_hex":[...] when one of them is not UTF-8.
void AppendNotices(std::string& out, const std::vector<std::string>& notices) {
  // Checked once and kept, as the texts, the need for a second array and its elements all depend
  // on the same answers.
  std::vector<bool> utf8(notices.size());
  for (std::size_t i = 0; i < notices.size(); ++i) utf8[i] = common::IsUtf8(notices[i]);
  AppendKey(out, "notices");
  out += '[';
  for (std::size_t i = 0; i < notices.size(); ++i) {
    if (i > 0) out += ',';
    common::AppendJsonString(out, utf8[i] ? notices[i] : common::ValidUtf8(notices[i]));
  }
  out += ']';
  // An empty list also leaves here, so it never gets a hex array.
  if (std::find(utf8.begin(), utf8.end(), false) == utf8.end()) return;
  out += ',';
  AppendKey(out, "notices_hex");
  out += '[';
  for (std::size_t i = 0; i < notices.size(); ++i) {
    if (i > 0) out += ',';
    if (utf8[i]) {
      // Holds the place, so that element i of both arrays is the same notice: a good one followed
      // by a bad one gives null, then hex.
      out += "null";
    } else {
      out += '"';
      common::AppendHex(out, notices[i]);
      out += '"';
    }
  }
  out += ']';
}

}  // namespace

std::string_view OutcomeWord(data_conv::ReportOutcome outcome) {
  switch (outcome) {
    case data_conv::ReportOutcome::kWritten: return "written";
    case data_conv::ReportOutcome::kNotValid: return "not valid";
    case data_conv::ReportOutcome::kEndedEarly: return "ended early";
    case data_conv::ReportOutcome::kInUse: return "in use";
    case data_conv::ReportOutcome::kFailed: return "failed";
  }
  // Reached only by a value outside the enumerators above.
  return "failed";
}

ConversionLogSource ThisProgram() { return {common::HostName(), common::AccountName(), CORVANE_VERSION}; }

std::string ConversionLogLine(const ConversionLogEntry& entry, const ConversionLogSource& source, std::int64_t time,
                              std::optional<std::string_view> prev) {
  // The order of the calls below is the order of the keys, and each step writes its own comma.
  // Missing values become null instead of losing their key; watched is the exception.
  std::string line = "{";
  AppendPlain(line, "time", common::Rfc3339Utc(time, kTimeDigits));
  line += ',';
  AppendText(line, "host", source.host);
  line += ',';
  AppendText(line, "account", source.account);
  line += ',';
  AppendText(line, "version", source.version);

  line += ",\"report\":{";
  AppendText(line, "path", entry.report_path);
  line += ',';
  // Tests presence, not the number: an empty report gives 0, an unread one null.
  if (entry.report_size) {
    AppendKey(line, "size");
    line += std::to_string(*entry.report_size);
  } else {
    AppendNull(line, "size");
  }
  line += ',';
  if (entry.report_mtime) {
    AppendPlain(line, "mtime", common::Rfc3339Utc(*entry.report_mtime, kMtimeDigits));
  } else {
    AppendNull(line, "mtime");
  }
  line += ',';
  if (entry.report_sha256) {
    AppendPlain(line, "sha256", *entry.report_sha256);
  } else {
    AppendNull(line, "sha256");
  }
  line += "},";

  if (entry.data_file) {
    line += "\"data_file\":{";
    AppendText(line, "path", entry.data_file->path);
    line += ',';
    AppendPlain(line, "sha256", entry.data_file->sha256);
    line += "},";
  } else {
    AppendNull(line, "data_file");
    line += ',';
  }

  AppendPlain(line, "outcome", OutcomeWord(entry.outcome));
  line += ',';
  if (!entry.watched.empty()) {
    AppendPlain(line, "watched", entry.watched);
    line += ',';
  }
  AppendNotices(line, entry.notices);
  line += ',';
  if (prev) {
    AppendPlain(line, "prev", *prev);
  } else {
    AppendNull(line, "prev");
  }
  line += "}\n";
  return line;
}

std::string LogNoticeText(std::string_view path, std::string_view reason) {
  std::string text = "Log:\n";
  text += path;
  text += "\ncannot be written: ";
  text += reason;
  text += "; conversions go on without it";
  return text;
}

std::optional<std::string> LogNotices::Failed(const std::string& reason) {
  // The stored reason is not cleared by a success. Failures with reasons A, A, B, A give a notice
  // for the first, third and fourth.
  if (shown_ == reason) return std::nullopt;
  shown_ = reason;
  return LogNoticeText(path_, reason);
}

// The notices copy the member path_, because the parameter has been moved from by then. This
// relies on path_ being declared before notices_.
ConversionLog::ConversionLog(std::string path, ConversionLogSource source, Clock clock)
    : path_(std::move(path)), source_(std::move(source)), clock_(std::move(clock)), notices_(path_) {}

std::optional<std::string> ConversionLog::Open() {
  std::string reason = refuse_ ? refuse_(path_) : std::string();
  if (!reason.empty()) {
    // Leaves no file open from before, so the next append has to open again and so asks again.
    file_.Close();
    return notices_.Failed(reason);
  }
  if (!file_.Open(path_, reason)) return notices_.Failed(reason);
  // Remembered for appends where the end of the file cannot be determined.
  inside_line_ = file_.EndsInsideLine();
  return std::nullopt;
}

std::optional<std::string> ConversionLog::Append(const ConversionLogEntry& entry) {
  if (file_.IsOpen() && !file_.StillAt(path_)) file_.Close();
  if (!file_.IsOpen()) {
    if (auto notice = Open()) return notice;
    // Open gives no notice both on success and on a failure already shown, so the file itself must
    // be asked.
    if (!file_.IsOpen()) return std::nullopt;  // told before
  }
  // A line cut short is ended first, in the same write, so that this line
  // stays whole, and is left out of the chain. A log that may be written
  // but not read cannot be chained: its lines say null.
  const std::int64_t time = clock_();
  const auto line = [&](const common::AppendFile::End& end) {
    // What is found at the end of the file counts before the remembered flag, as another process
    // may have written since. If the file ends in half a line, the leading LF closes that half.
    std::string bytes = (end.known ? end.inside_line : inside_line_) ? "\n" : "";
    std::optional<std::string> prev;
    if (end.last_line) prev = common::HexOf(*end.last_line);
    bytes += ConversionLogLine(entry, source_, time, prev);
    return bytes;
  };
  std::string reason;
  bool partly = false;
  if (!file_.AppendAfter(line, reason, partly)) {
    // A failure that wrote nothing must not clear an earlier cut, so the flag is only ever raised
    // here.
    inside_line_ = inside_line_ || partly;
    return notices_.Failed(reason);
  }
  // The whole line went in, and it ends in LF.
  inside_line_ = false;
  return std::nullopt;
}

std::optional<std::string> ConversionLog::Flush() {
  if (!file_.IsOpen()) return std::nullopt;  // nothing written since the failure was told
  std::string reason;
  // A failed sync leaves the file open, so later lines still go to it.
  if (!file_.Sync(reason)) return notices_.Failed(reason);
  return std::nullopt;
}

}  // namespace batch
