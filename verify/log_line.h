// One line of the conversion log read back: whether it is a line of the log
// at all, and what verify needs of it. A line is the log's when it is one
// JSON object with the keys the writer always gives, each of the kind it
// gives (see pipeline/conversion_log.h); keys a later version may add are
// let be. Paths come as their exact bytes, from the "_hex" keys where the
// writer gave them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json_reader.h"
#include "common/sha256.h"

namespace verify {

using Digest = common::Sha256::Digest;

struct LogLine {
  enum class Prev { kAbsent, kNull, kHash };  // no "prev" (an earlier version), null, a hash
  Prev prev = Prev::kAbsent;
  Digest prev_sha256{};
  std::string time;
  std::string report_path;
  std::optional<Digest> report_sha256;
  bool has_data_file = false;
  std::string data_file_path;
  Digest data_file_sha256{};
};

enum class LineKind {
  kOurs,
  kCutShort,  // the start of a line, maybe of the log's (or NUL bytes, which a power cut may leave)
  kNotJson,
  kNotOurs,   // JSON, but not a line of the log
  kTooLong,   // longer than any line of the log
};

struct LineVerdict {
  LineKind kind = LineKind::kOurs;
  std::string why;  // for kNotJson and kNotOurs: what is wrong
};

// Reads `bytes`, a line without its LF. `document` is scratch kept from
// one line to the next.
LineVerdict ReadLogLine(std::string_view bytes, common::JsonDocument& document, LogLine& line);

// 64 lower-case hex digits into a digest; false for anything else.
bool ParseDigest(std::string_view hex, Digest& digest);

}  // namespace verify
