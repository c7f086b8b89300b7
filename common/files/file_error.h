// The one failure of file work: opening, positioning, reading, writing or
// closing a file went wrong. It names the file concerned and the system's
// reason; callers turn it into the "FileError" box.
#pragma once

#include <stdexcept>
#include <string>

namespace common {

class FileError : public std::runtime_error {
 public:
  // `in_use`: another program had the file open in a way that shut this one
  // out, so that the same work may succeed once it lets go.
  FileError(std::string path, std::string reason, bool in_use = false)
      : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)), in_use_(in_use) {}

  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }
  bool InUse() const { return in_use_; }

 private:
  std::string path_;
  std::string reason_;
  bool in_use_;
};

}  // namespace common
