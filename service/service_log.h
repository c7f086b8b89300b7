// Where the watch service tells what it does: short entries for its start
// and stop, a folder lost or back, and each notice of a conversion. On
// Windows they go to the Event Log; elsewhere to standard error, which
// systemd puts in the journal.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace batch {

enum class EntryKind {
  kStarted,
  kStopped,
  kLost,     // a folder cannot be read, or the destination cannot be written
  kBack,     // it can again
  kNotice,   // a "Message" line of a conversion
  kFailure,  // a "FileError" line
};

class ServiceLog {
 public:
  virtual ~ServiceLog() = default;
  // `text` is one line, without its end.
  virtual void Write(EntryKind kind, const std::string& text) = 0;
};

// Each entry as a line on `err`, printed as the batch command prints texts
// (on a terminal with control characters escaped); with `priorities`,
// headed by its syslog priority ("<3>" for a failure), which the journal
// reads off standard error and drops from the text.
class StreamLog : public ServiceLog {
 public:
  StreamLog(std::ostream& err, bool priorities) : err_(err), priorities_(priorities) {}
  void Write(EntryKind kind, const std::string& text) override;

 private:
  std::ostream& err_;
  const bool priorities_;
};

// A stream whose every line becomes an entry of `log`: a "FileError" line a
// failure, any other a notice. What the watch loop prints goes through it.
class LogLines {
 public:
  explicit LogLines(ServiceLog& log) : buffer_(log) {}
  std::ostream& Stream() { return stream_; }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(ServiceLog& log) : log_(log) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;

   private:
    void Add(const char* data, std::size_t size);
    ServiceLog& log_;
    std::string pending_;
  };
  Buffer buffer_;
  std::ostream stream_{&buffer_};
};

}  // namespace batch
