// The one failure of file work: opening, positioning, reading, writing or
// closing a file went wrong. It names the file concerned and the system's
// reason; callers turn it into the "FileError" box.
#pragma once

#include <stdexcept>
#include <string>

namespace common {

class FileError : public std::runtime_error {
 public:
  FileError(std::string path, std::string reason)
      : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}

  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

}  // namespace common
