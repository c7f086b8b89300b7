/*
 * Follows a log as it grows and checks each line against a strict form. LogReader keeps a list of
 * sources, the last being the live log, each with the offset up to which whole lines were read.
 * Poll reads on from there and hands each line to ParseLogLine, which keeps the text and has
 * CheckedInto fill the fields. A bad line is not dropped: it joins the others with its problem
 * set.
 */
#include "tests/week/log_lines.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>

#include "tests/week/files.h"

namespace week {

namespace {

using Json = nlohmann::ordered_json;

// Capital hex digits are refused.
bool IsSha256(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// "2026-12-21T20:13:05.123Z" as milliseconds since 1970, or -1.
long long MillisecondsOf(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  char tail = 0;
  // The length check and the eighth item, the final character, together refuse a shorter or longer
  // text and another zone than Z.
  if (text.size() != 24 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &year, &month, &day, &hour,
                                       &minute, &second, &millis, &tail) != 8 || tail != 'Z') {
    return -1;
  }
  // Days from 1970-01-01 to the date (the proleptic Gregorian calendar).
  const int y = year - (month <= 2 ? 1 : 0);
  // Years are counted from March, so a leap day comes last in its year, and eras are 400 years of
  // 146097 days. For 2026-12-21, y is 2026, era 5 and of_era 26.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int of_era = y - era * 400;
  // March counts as month 0, so December is 9: (153 * 9 + 2) / 5 is 275 days before it, and the
  // 21st makes 295.
  const int of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
  // 719468 is the days from 0000-03-01 to 1970-01-01. The example goes on as 5 * 146097 + 9791 -
  // 719468 = 20808.
  const long long days = static_cast<long long>(era) * 146097 + of_cycle - 719468;
  return ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + millis;
}

const char* kKeyOrder[] = {"time", "host", "account", "version", "report", "data_file", "outcome", "watched", "notices"};

// Returns the first problem found. Fields are filled on the way, so those set before the problem
// keep their values and the later ones stay at their defaults. Each type is checked before its
// get, which would throw on a wrong one.
std::string CheckedInto(const Json& json, LogLine& line) {
  if (!json.is_object()) return "not a JSON object";
  // The keys it knows, in their order; others are passed over.
  std::size_t next = 0;
  for (const auto& [key, value] : json.items()) {
    const auto known = std::find(std::begin(kKeyOrder), std::end(kKeyOrder), key);
    if (known == std::end(kKeyOrder)) continue;
    const auto at = static_cast<std::size_t>(known - std::begin(kKeyOrder));
    // `next` is one past the last known key seen. After "version", at 3, it is 4, so "account", at
    // 2, is out of order. Gaps pass here; missing keys are found below. This relies on
    // ordered_json, as the plain json type sorts its keys.
    if (at < next) return "the key \"" + key + "\" out of order";
    next = at + 1;
  }
  for (const char* key : {"time", "host", "account", "version", "outcome"}) {
    if (!json.contains(key) || !json[key].is_string()) return std::string("no text \"") + key + "\"";
  }
  line.time_ms = MillisecondsOf(json["time"].get<std::string>());
  if (line.time_ms < 0) return "the time " + json["time"].get<std::string>() + " is not one";
  line.outcome = json["outcome"].get<std::string>();
  static const std::array<std::string, 5> kOutcomes = {"written", "not valid", "ended early", "in use", "failed"};
  if (std::find(kOutcomes.begin(), kOutcomes.end(), line.outcome) == kOutcomes.end()) {
    return "the outcome \"" + line.outcome + "\" is not one";
  }
  if (json.contains("watched")) {
    if (!json["watched"].is_string()) return "\"watched\" is not a text";
    line.watched = json["watched"].get<std::string>();
  }

  if (!json.contains("report") || !json["report"].is_object()) return "no \"report\"";
  const Json& report = json["report"];
  if (!report.contains("path") || !report["path"].is_string()) return "no report path";
  line.report_path = report["path"].get<std::string>();
  for (const char* key : {"size", "mtime", "sha256"}) {
    if (!report.contains(key)) return std::string("no report ") + key;
  }
  // A size written with a fraction, even 10.0, is no integer and is refused.
  if (report["size"].is_number_integer()) {
    line.report_size = report["size"].get<long long>();
  } else if (!report["size"].is_null()) {
    return "the report size is not a number";
  }
  if (report["mtime"].is_string()) {
    line.report_mtime = report["mtime"].get<std::string>();
  } else if (!report["mtime"].is_null()) {
    return "the report mtime is not a text";
  }
  if (report["sha256"].is_string()) {
    line.report_sha256 = report["sha256"].get<std::string>();
    if (!IsSha256(line.report_sha256)) return "the report's SHA-256 is not 64 hex digits";
  } else if (!report["sha256"].is_null()) {
    return "the report's SHA-256 is not a text";
  }
  // Compares presence, not value: a size of 0 counts as there, while an empty mtime text counts as
  // null. A size with the other two null is refused.
  if (line.report_sha256.empty() != line.report_mtime.empty() || line.report_sha256.empty() != !line.report_size) {
    return "the report's size, time and SHA-256 are not all there or all null";
  }

  // The key must be there even when no data file was written; its value is then null.
  if (!json.contains("data_file")) return "no \"data_file\"";
  const Json& data = json["data_file"];
  if (data.is_object()) {
    if (!data.contains("path") || !data["path"].is_string() || !data.contains("sha256") || !data["sha256"].is_string()) {
      return "the data file lacks its path or SHA-256";
    }
    line.data_path = data["path"].get<std::string>();
    line.data_sha256 = data["sha256"].get<std::string>();
    if (!IsSha256(line.data_sha256)) return "the data file's SHA-256 is not 64 hex digits";
  } else if (!data.is_null()) {
    return "\"data_file\" is neither an object nor null";
  }

  if (!json.contains("notices") || !json["notices"].is_array()) return "no \"notices\" array";
  for (const Json& notice : json["notices"]) {
    if (!notice.is_string()) return "a notice that is not a text";
    line.notices.push_back(notice.get<std::string>());
  }
  return {};
}

}  // namespace

LogLine ParseLogLine(const std::string& text) {
  LogLine line;
  line.text = text;
  // The false makes the parser return a discarded value instead of throwing on bad JSON.
  const Json json = Json::parse(text, nullptr, false);
  line.problem = json.is_discarded() ? "not JSON" : CheckedInto(json, line);
  return line;
}

// The list is never empty from here on, which Rotated relies on when it takes the last source.
LogReader::LogReader(std::filesystem::path log) : log_(std::move(log)) { sources_.push_back({log_, 0, 0}); }

void LogReader::Rotated(const std::filesystem::path& now_at) {
  // The old source keeps its offset and line count under the new name. Call this after the rename
  // and before the next Poll, which would otherwise read the new file from the old one's offset.
  // Sources are only ever appended, so the file numbers in earlier lines stay right.
  sources_.back().path = now_at;
  sources_.push_back({log_, 0, 0});
}

std::string LogReader::Where(const LogLine& line) const {
  return files::TextOf(FileOf(line)) + ":" + std::to_string(line.number);
}

void LogReader::Poll() {
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    Source& source = sources_[i];
    const std::optional<std::string> bytes = files::Read(source.path, source.offset);
    // The new log may not exist yet after a rotation; its offset stays, and the next call tries
    // again.
    if (!bytes) continue;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes->find('\n', start)) != std::string::npos; start = end + 1) {
      LogLine line = ParseLogLine(bytes->substr(start, end - start));
      line.file = i;
      line.number = ++source.line;
      // This may move the whole vector, so references to single lines do not outlast a Poll.
      lines_.push_back(std::move(line));
    }
    // `start` is now just past the last line break, so a half-written line is read again next
    // time. From "ab\ncd" one line is taken and the offset grows by 3.
    source.offset += start;
  }
}

}  // namespace week
