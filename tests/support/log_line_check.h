// A conversion log line read back by a JSON parser, field by field, against
// the entry it was written from: every text gives back its bytes (through its
// "_hex" twin when it is not UTF-8), every number and time its value. Keys
// the check does not know are passed over, so a line may gain keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pipeline/conversion_log.h"

namespace test_support {

namespace log_line_detail {

using Json = nlohmann::json;

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is not written either
}

// The bytes of lower-case hex digits, or nothing.
inline std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// Checks one text: `value` is the JSON string, `hex` its "_hex" twin (null
// when there is none). Adds to `problem` what is wrong.
inline void CheckText(const Json& value, const Json* hex, const std::string& expected, const std::string& what,
                      std::string& problem) {
  if (!value.is_string()) {
    problem += what + " is not a string; ";
    return;
  }
  const std::string& text = value.get_ref<const std::string&>();
  if (hex == nullptr) {
    if (text != expected) problem += what + " does not give back its text; ";
    return;
  }
  const std::optional<std::string> bytes =
      hex->is_string() ? FromHex(hex->get_ref<const std::string&>()) : std::nullopt;
  if (!bytes) {
    problem += what + "_hex is not lower-case hex; ";
  } else if (*bytes != expected) {
    problem += what + "_hex does not give back its bytes; ";
  } else if (text == expected) {
    problem += what + "_hex is there for a text that is UTF-8; ";
  }
}

// The text under `key` of `object`, with "key_hex" beside it.
inline void CheckTextKey(const Json& object, const std::string& key, const std::string& expected,
                         const std::string& what, std::string& problem) {
  if (!object.contains(key)) {
    problem += what + " is missing; ";
    return;
  }
  const auto hex = object.find(key + "_hex");
  CheckText(object.at(key), hex == object.end() ? nullptr : &*hex, expected, what, problem);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
inline std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// "YYYY-MM-DDTHH:MM:SS.fffZ" with `digits` digits of the second, against
// `nanoseconds` cut to them.
inline void CheckTime(const Json& value, std::int64_t nanoseconds, int digits, const std::string& what,
                      std::string& problem) {
  const std::string text = value.is_string() ? value.get<std::string>() : "";
  const std::string shape =
      "dddd-dd-ddTdd:dd:dd" + (digits > 0 ? "." + std::string(static_cast<std::size_t>(digits), 'd') : "") + "Z";
  bool shaped = text.size() == shape.size();
  for (std::size_t i = 0; shaped && i < shape.size(); ++i) {
    shaped = shape[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == shape[i];
  }
  if (!shaped) {
    problem += what + " is not an RFC 3339 time in UTC; ";
    return;
  }
  const auto number = [&text](std::size_t at, std::size_t length) { return std::stoll(text.substr(at, length)); };
  const std::int64_t month = number(5, 2);
  const std::int64_t day = number(8, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || number(11, 2) > 23 || number(14, 2) > 59 ||
      number(17, 2) > 59) {
    problem += what + " is not a time; ";
    return;
  }
  const std::int64_t seconds =
      DaysFromCivil(number(0, 4), month, day) * 86400 + number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2);
  // The whole seconds and the fraction of the time given, kept apart so
  // that nothing overflows at the ends of the range.
  std::int64_t whole = nanoseconds / 1000000000;
  std::int64_t fraction = nanoseconds % 1000000000;
  if (fraction < 0) {
    fraction += 1000000000;
    --whole;
  }
  for (int i = digits; i < 9; ++i) fraction /= 10;
  if (seconds != whole || (digits > 0 && number(20, static_cast<std::size_t>(digits)) != fraction)) {
    problem += what + " is not the time given, cut to " + std::to_string(digits) + " digits; ";
  }
}

// No byte that could break the line or drive a terminal, raw.
inline void CheckEscaped(std::string_view body, std::string& problem) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto byte = static_cast<unsigned char>(body[i]);
    const auto next = i + 1 < body.size() ? static_cast<unsigned char>(body[i + 1]) : 0u;
    const auto after = i + 2 < body.size() ? static_cast<unsigned char>(body[i + 2]) : 0u;
    if (byte < 0x20 || byte == 0x7f || (byte == 0xc2 && next >= 0x80 && next <= 0x9f) ||
        (byte == 0xe2 && next == 0x80 && (after == 0xa8 || after == 0xa9))) {
      problem += "a control character or line separator is not escaped at byte " + std::to_string(i) + "; ";
      return;
    }
  }
}

}  // namespace log_line_detail

// What is wrong with `line` as ConversionLogLine's line for `entry` from
// `source` at `time`; empty when nothing is.
inline std::string LogLineProblem(const std::string& line, const batch::ConversionLogEntry& entry,
                                  const batch::ConversionLogSource& source, std::int64_t time) {
  using namespace log_line_detail;
  std::string problem;
  if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) {
    return "the line does not end in its only LF";
  }
  const std::string_view body(line.data(), line.size() - 1);
  CheckEscaped(body, problem);
  const Json parsed = Json::parse(body.begin(), body.end(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return problem + "the line is not a JSON object";

  if (!parsed.contains("time")) {
    problem += "time is missing; ";
  } else {
    CheckTime(parsed["time"], time, 3, "time", problem);
  }
  CheckTextKey(parsed, "host", source.host, "host", problem);
  CheckTextKey(parsed, "account", source.account, "account", problem);
  CheckTextKey(parsed, "version", source.version, "version", problem);

  const Json report = parsed.value("report", Json());
  if (!report.is_object()) {
    problem += "report is not an object; ";
  } else {
    CheckTextKey(report, "path", entry.report_path, "report.path", problem);
    const Json size = report.value("size", Json("missing"));
    if (entry.report_size ? !size.is_number_integer() || size.get<long long>() != *entry.report_size
                          : !size.is_null()) {
      problem += "report.size is not the size given; ";
    }
    const Json mtime = report.value("mtime", Json("missing"));
    if (entry.report_mtime) {
      CheckTime(mtime, *entry.report_mtime, 9, "report.mtime", problem);
    } else if (!mtime.is_null()) {
      problem += "report.mtime is not null; ";
    }
    const Json sha256 = report.value("sha256", Json("missing"));
    if (entry.report_sha256 ? sha256 != Json(*entry.report_sha256) : !sha256.is_null()) {
      problem += "report.sha256 is not the digest given; ";
    }
  }

  const Json data_file = parsed.value("data_file", Json("missing"));
  if (!entry.data_file) {
    if (!data_file.is_null()) problem += "data_file is not null; ";
  } else if (!data_file.is_object()) {
    problem += "data_file is not an object; ";
  } else {
    CheckTextKey(data_file, "path", entry.data_file->path, "data_file.path", problem);
    if (data_file.value("sha256", Json()) != Json(entry.data_file->sha256)) {
      problem += "data_file.sha256 is not the digest given; ";
    }
  }

  if (parsed.value("outcome", Json()) != Json(std::string(batch::OutcomeWord(entry.outcome)))) {
    problem += "outcome is not the outcome's word; ";
  }
  if (entry.watched.empty() ? parsed.contains("watched") : parsed.value("watched", Json()) != Json(entry.watched)) {
    problem += "watched is not as given; ";
  }

  const Json notices = parsed.value("notices", Json());
  const auto hex = parsed.find("notices_hex");
  if (!notices.is_array() || notices.size() != entry.notices.size()) {
    problem += "notices do not hold one text per notice; ";
  } else if (hex != parsed.end() && (!hex->is_array() || hex->size() != notices.size())) {
    problem += "notices_hex does not hold one element per notice; ";
  } else {
    bool any_hex = false;
    for (std::size_t i = 0; i < notices.size(); ++i) {
      const Json* twin = hex == parsed.end() || (*hex)[i].is_null() ? nullptr : &(*hex)[i];
      any_hex = any_hex || twin != nullptr;
      CheckText(notices[i], twin, entry.notices[i], "notices[" + std::to_string(i) + "]", problem);
    }
    if (hex != parsed.end() && !any_hex) problem += "notices_hex is there with no notice that is not UTF-8; ";
  }
  return problem;
}

}  // namespace test_support
