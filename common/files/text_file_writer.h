// Writes one output file in text mode, atomically and durably.
//
// The text is collected in memory with every LF turned into CR LF. The file
// is written first to a file without a name where the system allows (else to
// a temporary file with a short name beside the target), its content is made
// durable, and only then does it take the target's name, replacing a file of
// that name in one step. So after a power cut at any moment the target holds
// its old content or its new content, or is absent where it was new.
//
// A replaced file keeps its permission bits, and its owner and group where
// allowed; a symbolic link stays a link, its target getting the new content.
// Only a regular file that may be written is replaced: a folder, a pipe, a
// device, a file whose mode grants no write permission (for root too) stay
// as they are. Any failure throws FileError, removes the temporary file and
// leaves a file of the target's name exactly as it was.
//
// A new target costs no look at the folder beforehand: the file is given the
// name only if nobody has it, and whatever has it is looked at only then.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/raw_file.h"

namespace common {

namespace temporary_files {
class Registration;
}

class StagedFile;

class TextFileWriter {
 public:
  explicit TextFileWriter(std::string target);
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void Write(std::string_view text);
  // Makes room for `bytes` of content at once (a hint).
  void Reserve(std::size_t bytes) { content_.reserve(bytes); }
  // The bytes written so far, CR LF included.
  const std::string& Content() const { return content_; }

  // The file at `path` is never replaced: when the target turns out to be
  // that file (also through a link), the name is not given and FileError
  // names the target with `reason`. `id`, when known, says which file it is.
  void NeverReplace(std::string path, std::string reason, raw_file::FileId id = {});
  // No file whose name `refused` accepts is replaced or made, also when a
  // link at the target leads to it.
  void NeverReplaceNamed(std::function<bool(std::string_view name)> refused, std::string reason);

  // A file already at the target (at the end of a link there) is replaced
  // only when `acceptable` says so of its path; otherwise FileError names the
  // target with `reason` and the file stays.
  void ReplaceOnly(std::function<bool(const std::string& existing)> acceptable, std::string reason);

  // Writes the file and gives it its name, then makes the name durable too:
  // once this returns, the file is on disk under its name.
  void Commit();

  // Writes the file without giving it its name yet, for a caller that makes
  // many files durable with one flush (see StagedFile). The file keeps no
  // copy of the content in memory.
  StagedFile Stage();

 private:
  friend class StagedFile;
  struct Rules;

  std::string target_;
  std::string content_;
  std::shared_ptr<Rules> rules_;
};

// A file written and awaiting its name. Its content is made durable by
// Flush, or for many files at once by FlushAll; Name then gives it the
// target's name. Destroyed without a name, it leaves nothing behind.
class StagedFile {
 public:
  StagedFile(StagedFile&&) noexcept;
  StagedFile& operator=(StagedFile&&) noexcept;
  ~StagedFile();

  // Makes the content durable; a failure is thrown by Name.
  void Flush();
  // Makes the content of every file durable with as few flushes as the
  // system allows: one per file system where it has such a flush and the
  // files of a folder are not just a few, one per file otherwise. Returns
  // the folders whose whole file system was flushed so: every name given in
  // them before the call is durable too. Once `stop` (when given) says so,
  // the files not flushed yet are left as they are: Name still makes each
  // durable first.
  static std::vector<std::string> FlushAll(std::span<StagedFile* const> files, const std::function<bool()>& stop = {});

  // What naming did: which file the target was before, if it was one, and
  // which file it is now. The folder now holding the name is `folder`; its
  // names are durable once raw_file::FlushFolder(folder) succeeds.
  struct Named {
    raw_file::FileId replaced;
    raw_file::FileId written;
    std::string folder;
  };
  // Gives the file the target's name (the content is made durable first if
  // it is not yet). Throws FileError.
  Named Name();

  const std::string& Target() const;
  // How many bytes the file holds.
  std::size_t Size() const;

 private:
  friend class TextFileWriter;
  StagedFile();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace common
