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
//
// A new target costs no look at the folder beforehand: the unnamed file is
// given the name only if nobody has it, and whatever has it is looked at
// only then.
#pragma once

#include <string>
#include <string_view>

#include "common/raw_file.h"

namespace common {

class TextFileWriter {
 public:
  explicit TextFileWriter(std::string target);
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void Write(std::string_view text);
  void Commit();
  // Makes room for `bytes` of content at once (a hint).
  void Reserve(std::size_t bytes) { content_.reserve(bytes); }

  // The file at `path` is never replaced: when the target turns out to be
  // that file (also through a link), Commit throws FileError(target, reason)
  // and writes nothing. `id`, when known, says which file that is.
  void NeverReplace(std::string path, std::string reason, raw_file::FileId id = {});
  // The file now at the target was written by this program moments ago, so
  // nothing of the user's is at stake when it is replaced: it is replaced by
  // exchanging names, which spares the write-out that ext4 does before a
  // rename over a file, through a temporary name in the program's own folder
  // (temporary_files::OwnFolder; the caller removes those folders when done).
  // Files the user had are always replaced by a rename.
  void ReplacesOwnOutput() { replaces_own_output_ = true; }

 private:
  [[noreturn]] void Fail() const;
  // An unnamed file in `folder` holding the content, or kInvalid where the
  // system has none.
  int WriteUnnamed(const std::string& folder) const;

  std::string target_;
  std::string content_;
  std::string never_replace_;
  std::string never_replace_reason_;
  raw_file::FileId never_replace_id_;
  bool replaces_own_output_ = false;
};

}  // namespace common
