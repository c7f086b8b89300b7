// Writes one output file in text mode, atomically.
//
// The text is collected in memory with every LF turned into CR LF; Commit()
// writes it to a new temporary file beside the target and only then gives it
// the target's name, replacing a file of that name in one step. Any failure
// throws FileError, removes the temporary file and leaves a file of the
// target's name exactly as it was.
#pragma once

#include <string>
#include <string_view>

namespace common {

class TextFileWriter {
 public:
  explicit TextFileWriter(std::string target);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void Write(std::string_view text);
  void Commit();

 private:
  bool CommitUnnamed();
  void CommitNamed();

  std::string target_;
  std::string content_;
};

// Test seam: the next committed write stops after `bytes` bytes and fails as
// a full disk would. A negative value turns the fault off. Counts one commit.
void InjectWriteFaultForTesting(long long bytes);

}  // namespace common
