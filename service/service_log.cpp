#include "service/service_log.h"

#include "platform/console/printed_text.h"

namespace batch {

namespace {

// syslog(3) priorities, as sd-daemon(3) has them.
const char* Priority(EntryKind kind) {
  switch (kind) {
    case EntryKind::kFailure:
      return "<3>";
    case EntryKind::kLost:
    case EntryKind::kNotice:
      return "<4>";
    case EntryKind::kStarted:
    case EntryKind::kStopped:
    case EntryKind::kBack:
      break;
  }
  return "<6>";
}

}  // namespace

void StreamLog::Write(EntryKind kind, const std::string& text) {
  if (priorities_) err_ << Priority(kind);
  err_ << platform::PrintedText(text) << '\n' << std::flush;
}

LogLines::Buffer::int_type LogLines::Buffer::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    const char byte = traits_type::to_char_type(c);
    Add(&byte, 1);
  }
  return traits_type::not_eof(c);
}

std::streamsize LogLines::Buffer::xsputn(const char* data, std::streamsize size) {
  Add(data, static_cast<std::size_t>(size));
  return size;
}

void LogLines::Buffer::Add(const char* data, std::size_t size) {
  pending_.append(data, size);
  std::size_t start = 0;
  for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = pending_.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    log_.Write(line.rfind("FileError", 0) == 0 ? EntryKind::kFailure : EntryKind::kNotice, line);
  }
  pending_.erase(0, start);
}

}  // namespace batch
