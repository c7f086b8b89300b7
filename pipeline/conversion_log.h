// The conversion log: a file that only ever grows by one JSON line for each
// report looked at, the record of which report became which data file,
// when, where and by which program version.
//
// A line, keys always in this order, on one line (LF at the end, no CR):
//
//   {"time":"2026-12-21T20:13:05.123Z","host":"LABPC","account":"LAB\\jsmith","version":"1.0.0",
//    "report":{"path":"C:\\Data\\0309A\\A0309001.D\\epatemp.txt","size":6120,
//              "mtime":"2026-12-21T20:12:59.000000000Z","sha256":"<64 hex digits>"},
//    "data_file":{"path":"D:\\Corvane4\\A0309001.txt","sha256":"<64 hex digits>"},
//    "outcome":"written","notices":[],"prev":"<64 hex digits>"}
//
// - time: when the line was written, UTC, to the millisecond.
// - host, account, version: the computer, the account the program runs as,
//   and the program's version.
// - report: the report's path (the batch gives it from the root); its size in
//   bytes, its last change (UTC, to the nanosecond the system keeps) and the
//   SHA-256 of its bytes, each null when the report could not be read.
// - data_file: the data file this conversion wrote, with the SHA-256 of its
//   bytes; null when it wrote none (an older data file of that name, if
//   any, is then unchanged).
// - outcome: "written", "not valid", "ended early", "in use" or "failed".
// - watched (watch and the service only, after outcome): how the folder the
//   report lies in was watched, "by notice" or "polled".
// - notices: every notice line the conversion printed, as printed
//   ("Message: File: /x/A.D/epatemp.txt not valid"), without line end.
// - prev (last): the SHA-256 of the line before this one in the file, its
//   bytes as written without the LF, which binds each line to all before
//   it; null for the first line of a file. A line cut short is left out:
//   the line after it names the last whole line. Lines of earlier versions
//   have no prev.
//
// Texts are JSON strings of UTF-8: '"' and '\' are escaped, and so are the
// characters that could end or break a line or drive a terminal (see
// common::AppendJsonString). A text that is not valid UTF-8 (POSIX paths
// may hold any bytes) shows each stray byte as U+FFFD, and its exact bytes
// follow, as lower-case hex, under the same key with "_hex" added:
// "path_hex" beside "path", "host_hex", "account_hex"; for the notices,
// "notices_hex" after "notices" holds one element per notice, the hex of
// each notice that is not UTF-8 and null for each that is. These keys
// appear only then, so every line is valid JSON and nothing is lost or
// made up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/append_file.h"
#include "common/utc_time.h"
#include "data_conv/report_outcome.h"

namespace batch {

// The outcome's word in a line.
std::string_view OutcomeWord(data_conv::ReportOutcome outcome);

struct ConversionLogEntry {
  struct DataFile {
    std::string path;
    std::string sha256;  // 64 lower-case hex digits
  };

  std::string report_path;  // as the notice lines name it
  std::optional<long long> report_size;
  std::optional<std::int64_t> report_mtime;  // nanoseconds since 1970 UTC
  std::optional<std::string> report_sha256;  // 64 lower-case hex digits
  std::optional<DataFile> data_file;         // none when none was written
  data_conv::ReportOutcome outcome = data_conv::ReportOutcome::kWritten;
  std::string watched;               // for watch: "by notice" or "polled"; empty otherwise
  std::vector<std::string> notices;  // each line as printed, without line end
};

// What every line tells of the program that wrote it.
struct ConversionLogSource {
  std::string host;
  std::string account;
  std::string version;
};

// This computer, this process's account and this program's version.
ConversionLogSource ThisProgram();

// The line for `entry` written at `time` (nanoseconds since 1970 UTC) after
// the line whose SHA-256 (64 hex digits) is `prev` (none: the first),
// ending in LF.
std::string ConversionLogLine(const ConversionLogEntry& entry, const ConversionLogSource& source, std::int64_t time,
                              std::optional<std::string_view> prev);

// The notice shown when the log cannot be written, as a message box text
// (the batch command prints it as "Message: Log: PATH cannot be written:
// REASON; conversions go on without it").
std::string LogNoticeText(std::string_view path, std::string_view reason);

// When to show that notice: at the first failure, and again only when a
// failure's reason differs from the last one shown.
class LogNotices {
 public:
  explicit LogNotices(std::string path) : path_(std::move(path)) {}
  // The notice text to show for a failure with `reason`, if one is due.
  std::optional<std::string> Failed(const std::string& reason);

 private:
  std::string path_;
  std::optional<std::string> shown_;  // the reason of the last notice shown
};

// Appends the lines to the log file. A log that cannot be opened or written
// never stops anything: each call returns the notice text to show, when one
// is due (see LogNotices), and the caller goes on. Not for use from several
// threads at once; several processes may append to one log.
class ConversionLog {
 public:
  using Clock = std::function<std::int64_t()>;  // nanoseconds since 1970 UTC

  // `path` is the log file, UTF-8, relative to the working folder or
  // absolute; it is opened by Open or the first Append.
  ConversionLog(std::string path, ConversionLogSource source, Clock clock = common::UtcNowNanoseconds);

  // Opens the log for appending: a missing file is made, its folder never,
  // and nothing in it is ever changed. Call it before the first conversion
  // so that a log that cannot be written is told at once.
  [[nodiscard]] std::optional<std::string> Open();

  // Writes the line for `entry`, in one write call, timed now, naming the
  // file's last whole line as found under the file's lock. A log that
  // could not be opened is tried again here, and so is one that was
  // removed or renamed since (POSIX): the line goes to a file of the name
  // given. After a line cut short (a full disk, a power cut) the next line
  // starts on a line of its own.
  [[nodiscard]] std::optional<std::string> Append(const ConversionLogEntry& entry);

  // Makes every line appended so far durable (fdatasync, FlushFileBuffers).
  // Call it once for a group of conversions.
  [[nodiscard]] std::optional<std::string> Flush();

  // From now on every open of the log (the first, and each after the file
  // was removed or renamed) asks `problem` about its path first: a reason
  // it gives is a failure like any other, and nothing is written until an
  // open finds none.
  void RefuseWhen(std::function<std::string(const std::string& path)> problem) { refuse_ = std::move(problem); }

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  ConversionLogSource source_;
  Clock clock_;
  common::AppendFile file_;
  LogNotices notices_;
  std::function<std::string(const std::string&)> refuse_;
  bool inside_line_ = false;  // the file ends in a line cut short
};

}  // namespace batch
