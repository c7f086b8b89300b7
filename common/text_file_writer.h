// Writes one output file in text mode, atomically.
//
// The text is collected in memory with every LF turned into CR LF. Commit()
// writes it to a file without a name where the system allows (else to a
// temporary file with a short name beside the target) and only then gives it
// the target's name, replacing a file of that name in one step. A replaced
// file keeps its permission bits, and its owner and group where allowed; a
// symbolic link stays a link, its target getting the new content. Any
// failure throws FileError, removes the temporary file and leaves a file of
// the target's name exactly as it was.
#pragma once

#include <string>
#include <string_view>

namespace common {

class TextFileWriter {
 public:
  explicit TextFileWriter(std::string target);
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void Write(std::string_view text);
  void Commit();

 private:
  std::string target_;
  std::string content_;
};

}  // namespace common
