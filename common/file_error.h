// The one failure of file work: opening, positioning, reading, writing or
// closing a file went wrong. Callers turn it into the "FileError" box.
#pragma once

#include <stdexcept>
#include <string>

namespace common {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace common
