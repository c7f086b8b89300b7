#include "pipeline/up_to_date.h"

#include "common/files/raw_file.h"
#include "common/utc_time.h"

namespace batch {

namespace {

// Whether the file of `size` bytes at `path` ends in CR LF.
bool EndsInLineEnd(const std::string& path, long long size) {
  if (size < 2) return false;
  const int fd = common::raw_file::OpenForReading(path);
  if (fd == common::raw_file::kInvalid) return false;
  char end[2] = {};
  const bool whole = common::raw_file::ReadAt(fd, end, sizeof end, size - 2) == 2 && end[0] == '\r' && end[1] == '\n';
  common::raw_file::Close(fd);
  return whole;
}

// "2 days 3 h", "3 h 12 min", "5 min", "12 s": the two largest units.
std::string DurationText(long long seconds) {
  struct Unit {
    long long seconds;
    const char* one;
    const char* many;
  };
  constexpr Unit kUnits[] = {{86400, " day", " days"}, {3600, " h", " h"}, {60, " min", " min"}, {1, " s", " s"}};
  std::string text;
  int shown = 0;
  for (const Unit& unit : kUnits) {
    const long long count = seconds / unit.seconds;
    seconds %= unit.seconds;
    if (shown > 0 || count > 0) ++shown;
    if (count > 0) text += (text.empty() ? "" : " ") + std::to_string(count) + (count == 1 ? unit.one : unit.many);
    if (shown == 2) break;
  }
  return text;
}

}  // namespace

std::string FutureDateNotice(const std::string& report, long long report_modified) {
  // Clocks of an instrument's PC and of a share run seconds apart: a minute
  // ahead is no longer that.
  constexpr long long kNanosecondsPerSecond = 1'000'000'000;
  constexpr long long kLeastAheadSeconds = 60;
  const long long ahead = (report_modified - common::UtcNowNanoseconds()) / kNanosecondsPerSecond;
  if (ahead < kLeastAheadSeconds) return {};
  return "File:\n" + report + "\nis dated " + DurationText(ahead) +
         " in the future: until then every restart and every --changed converts it again";
}

bool DataFileIsNewer(const std::string& data_file, long long report_modified) {
  const common::raw_file::Attributes data = common::raw_file::AttributesOf(data_file);
  return data.exists && data.modified > report_modified && EndsInLineEnd(data_file, data.size);
}

bool DataFileIsNewer(const std::string& data_file, const std::string& report) {
  const common::raw_file::Attributes attributes = common::raw_file::AttributesOf(report);
  return attributes.exists && DataFileIsNewer(data_file, attributes.modified);
}

}  // namespace batch
