#include "pipeline/conversion_log.h"

#include <algorithm>

#include "common/json_object.h"
#include "common/sha256.h"
#include "common/system_identity.h"

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "0.0.0"
#endif

namespace batch {

namespace {

constexpr int kTimeDigits = 3;   // the line's time, to the millisecond
constexpr int kMtimeDigits = 9;  // a file's time, to the nanosecond

}  // namespace

std::string_view OutcomeWord(data_conv::ReportOutcome outcome) {
  switch (outcome) {
    case data_conv::ReportOutcome::kWritten: return "written";
    case data_conv::ReportOutcome::kNotValid: return "not valid";
    case data_conv::ReportOutcome::kEndedEarly: return "ended early";
    case data_conv::ReportOutcome::kInUse: return "in use";
    case data_conv::ReportOutcome::kFailed: return "failed";
  }
  return "failed";
}

ConversionLogSource ThisProgram() { return {common::HostName(), common::AccountName(), CORVANE_VERSION}; }

std::string ConversionLogLine(const ConversionLogEntry& entry, const ConversionLogSource& source, std::int64_t time,
                              std::optional<std::string_view> prev) {
  common::JsonObject line;
  line.Plain("time", common::Rfc3339Utc(time, kTimeDigits))
      .Text("host", source.host)
      .Text("account", source.account)
      .Text("version", source.version);
  common::JsonObject report;
  report.Text("path", entry.report_path).Number("size", entry.report_size);
  if (entry.report_mtime) {
    report.Plain("mtime", common::Rfc3339Utc(*entry.report_mtime, kMtimeDigits));
  } else {
    report.Null("mtime");
  }
  report.Plain("sha256", entry.report_sha256);
  line.Object("report", report);
  if (entry.data_file) {
    line.Object("data_file", common::JsonObject().Text("path", entry.data_file->path).Plain("sha256", entry.data_file->sha256));
  } else {
    line.Null("data_file");
  }
  line.Plain("outcome", OutcomeWord(entry.outcome));
  if (!entry.watched.empty()) line.Plain("watched", entry.watched);
  line.Texts("notices", entry.notices).Plain("prev", prev);
  return line.Done() + '\n';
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
  if (shown_ == reason) return std::nullopt;
  shown_ = reason;
  return LogNoticeText(path_, reason);
}

ConversionLog::ConversionLog(std::string path, ConversionLogSource source, Clock clock)
    : path_(std::move(path)), source_(std::move(source)), clock_(std::move(clock)), notices_(path_) {}

std::optional<std::string> ConversionLog::Open() {
  std::string reason = refuse_ ? refuse_(path_) : std::string();
  if (!reason.empty()) {
    file_.Close();
    return notices_.Failed(reason);
  }
  if (!file_.Open(path_, reason)) return notices_.Failed(reason);
  inside_line_ = file_.EndsInsideLine();
  return std::nullopt;
}

std::optional<std::string> ConversionLog::Append(const ConversionLogEntry& entry) {
  if (file_.IsOpen() && !file_.StillAt(path_)) file_.Close();
  if (!file_.IsOpen()) {
    if (auto notice = Open()) return notice;
    if (!file_.IsOpen()) return std::nullopt;  // told before
  }
  // A line cut short is ended first, in the same write, so that this line
  // stays whole, and is left out of the chain. A log that may be written
  // but not read cannot be chained: its lines say null.
  const std::int64_t time = clock_();
  const auto line = [&](const common::AppendFile::End& end) {
    std::string bytes = (end.known ? end.inside_line : inside_line_) ? "\n" : "";
    std::optional<std::string> prev;
    if (end.last_line) prev = common::HexOf(*end.last_line);
    bytes += ConversionLogLine(entry, source_, time, prev);
    return bytes;
  };
  std::string reason;
  bool partly = false;
  if (!file_.AppendAfter(line, reason, partly)) {
    inside_line_ = inside_line_ || partly;
    return notices_.Failed(reason);
  }
  inside_line_ = false;
  return std::nullopt;
}

std::optional<std::string> ConversionLog::Flush() {
  if (!file_.IsOpen()) return std::nullopt;  // nothing written since the failure was told
  std::string reason;
  if (!file_.Sync(reason)) return notices_.Failed(reason);
  return std::nullopt;
}

}  // namespace batch
