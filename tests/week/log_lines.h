// The conversion log read back by a JSON parser of its own, line by line in
// the order the lines were added, across the files that rotations left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace week {

struct LogLine {
  std::size_t file = 0;  // the reader's number for the file it was read from
  std::size_t number = 0;  // its line number there
  long long time_ms = 0;
  std::string report_path;
  std::optional<long long> report_size;
  std::string report_mtime;   // empty when null
  std::string report_sha256;  // empty when null
  std::string data_path;      // empty when no data file was written
  std::string data_sha256;
  std::string outcome;
  std::string watched;
  std::vector<std::string> notices;
  // What makes the text no log line, empty when it is one.
  std::string problem;
  std::string text;
};

// Keys it does not know (added by later versions) are passed over; the keys
// it knows must come in their order.
LogLine ParseLogLine(const std::string& text);

class LogReader {
 public:
  explicit LogReader(std::filesystem::path log);

  // The log was renamed to `now_at`; what is still added there is read
  // there, before what the log's new file gets.
  void Rotated(const std::filesystem::path& now_at);
  // Reads the whole lines added since the last call.
  void Poll();
  const std::vector<LogLine>& Lines() const { return lines_; }
  const std::filesystem::path& FileOf(const LogLine& line) const { return sources_[line.file].path; }
  // "FILE:LINE", under the file's name now.
  std::string Where(const LogLine& line) const;

 private:
  struct Source {
    std::filesystem::path path;
    std::uintmax_t offset = 0;
    std::size_t line = 0;
  };

  std::filesystem::path log_;
  std::vector<Source> sources_;
  std::vector<LogLine> lines_;
};

}  // namespace week
