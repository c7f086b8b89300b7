#include "common/text_file_writer.h"

#include <utility>

#include "common/file_error.h"
#include "common/path_text.h"
#include "common/raw_file.h"
#include "common/temporary_files.h"

namespace common {

namespace {

std::string FolderOf(const std::string& path) {
  const auto separator = path.find_last_of(kSystemSeparators);
  if (separator == std::string::npos) return ".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

// The name of a temporary file beside the target. It is registered before
// the file gets it, so that a stop by signal at any later point removes the
// file; once created, it is removed on failure too.
class NamedTemporary {
 public:
  NamedTemporary(const std::string& folder, std::string target)
      : path_(temporary_files::NewName(folder)), target_(std::move(target)), registration_(path_) {}
  ~NamedTemporary() {
    if (created_ && !moved_) raw_file::Remove(path_);
  }
  NamedTemporary(const NamedTemporary&) = delete;
  NamedTemporary& operator=(const NamedTemporary&) = delete;

  const std::string& Path() const { return path_; }
  // The file has the name now. From a stop request on, it is removed again:
  // whatever the stop leaves, it is not this file.
  void Created(const std::string& shown_target) {
    created_ = true;
    if (temporary_files::Interrupted() != 0) throw FileError(shown_target, "interrupted");
  }

  // Gives the file the target's name; by exchanging names when the target
  // is a regular file this program wrote.
  void MoveToTarget(const std::string& shown_target, bool by_exchange) {
    if (!(by_exchange && raw_file::ReplaceByExchange(path_, target_)) && !raw_file::Rename(path_, target_)) {
      throw FileError(shown_target, raw_file::LastErrorText());
    }
    moved_ = true;
  }

 private:
  std::string path_;
  std::string target_;
  temporary_files::Registration registration_;
  bool created_ = false;
  bool moved_ = false;
};

// Closes a descriptor unless it was handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ != raw_file::kInvalid) raw_file::Close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  bool Close() { return raw_file::Close(std::exchange(fd_, raw_file::kInvalid)); }
  int Release() { return std::exchange(fd_, raw_file::kInvalid); }
  void Reset(int fd) {
    if (fd_ != raw_file::kInvalid) raw_file::Close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Gives the unnamed file `unnamed` the name `path`, which nothing had, and
// closes it. False when the name could not be given, with `exists` telling
// whether it was taken; errors name `shown_target`.
bool NameAndClose(Descriptor& unnamed, const std::string& path, bool& exists, const std::string& shown_target) {
  if (!raw_file::LinkUnnamed(unnamed.Get(), path, exists)) return false;
  if (!unnamed.Close()) {
    const std::string reason = raw_file::LastErrorText();
    raw_file::Remove(path);  // no file had the name before
    throw FileError(shown_target, reason);
  }
  return true;
}

}  // namespace

TextFileWriter::TextFileWriter(std::string target) : target_(std::move(target)) {}

void TextFileWriter::Write(std::string_view text) {
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      content_.append(text);
      return;
    }
    content_.append(text.data(), lf).append("\r\n", 2);
    text.remove_prefix(lf + 1);
  }
}

void TextFileWriter::NeverReplace(std::string path, std::string reason, raw_file::FileId id) {
  never_replace_ = std::move(path);
  never_replace_reason_ = std::move(reason);
  never_replace_id_ = id;
}

void TextFileWriter::Fail() const { throw FileError(target_, raw_file::LastErrorText()); }

int TextFileWriter::WriteUnnamed(const std::string& folder) const {
  Descriptor unnamed(raw_file::CreateUnnamed(folder));
  if (unnamed.Get() != raw_file::kInvalid && !raw_file::WriteAll(unnamed.Get(), content_.data(), content_.size())) {
    Fail();
  }
  return unnamed.Release();
}

void TextFileWriter::Commit() {
  // Unnamed until complete: a stop at any point before the name is given
  // leaves nothing behind. Most targets are new and get the name at once.
  const std::string folder = FolderOf(target_);
  Descriptor unnamed(WriteUnnamed(folder));
  if (unnamed.Get() != raw_file::kInvalid) {
    bool exists = false;
    if (NameAndClose(unnamed, target_, exists, target_)) return;
    if (!exists) Fail();
  }

  // Something has the name (or the system has no unnamed files): what it is
  // decides how it is replaced.
  const raw_file::Target resolved = raw_file::ResolveTarget(target_);
  const std::string& target = resolved.path;
  const raw_file::Attributes& existing = resolved.attributes;
  // Only a regular file is replaced: a rename over a device or a pipe would
  // take its name away.
  if (existing.exists && !existing.regular) throw FileError(target_, raw_file::NotRegularText(existing.folder));
  if (existing.exists && !never_replace_.empty()) {
    const bool kept = never_replace_id_.known && existing.id.known ? existing.id == never_replace_id_
                                                                    : raw_file::SameFile(target, never_replace_);
    if (kept) throw FileError(target_, never_replace_reason_);
  }
  // A file set read-only is kept, as writing into it would be refused.
  if (existing.exists && !raw_file::MayWrite(target)) Fail();
  const std::string target_folder = FolderOf(target);
  // A link may lead into another folder, where the content must be too.
  if (unnamed.Get() != raw_file::kInvalid && target_folder != folder) unnamed.Reset(WriteUnnamed(target_folder));
  const bool unnamed_file = unnamed.Get() != raw_file::kInvalid;
  if (unnamed_file) {
    bool exists = existing.exists;
    if (!exists) {
      // A link to nothing yet, or the file went in the meantime.
      if (NameAndClose(unnamed, target, exists, target_)) return;
      if (!exists) Fail();
    }
    raw_file::Apply(unnamed.Get(), existing);
  }

  // The new file gets a temporary name, then replaces the old one: the
  // unnamed file is given that name, or where the system has none, a named
  // file is made under it. For an exchange the name is in a small folder of
  // the program's own, so that giving it and taking the old file's away cost
  // no search through a large destination.
  const bool by_exchange = unnamed_file && replaces_own_output_ && existing.regular;
  std::string temporary_folder = by_exchange ? temporary_files::OwnFolder(target_folder) : std::string();
  if (temporary_folder.empty()) temporary_folder = target_folder;
  for (int attempt = 0; attempt < 100; ++attempt) {
    NamedTemporary temporary(temporary_folder, target);
    bool taken = false;
    Descriptor named(unnamed_file ? raw_file::kInvalid : raw_file::CreateNew(temporary.Path(), taken));
    Descriptor& file = unnamed_file ? unnamed : named;
    const bool created = unnamed_file ? raw_file::LinkUnnamed(file.Get(), temporary.Path(), taken)
                                      : file.Get() != raw_file::kInvalid;
    if (!created) {
      if (taken) continue;
      // The own folder went away: beside the target, then.
      if (temporary_folder == target_folder) Fail();
      temporary_folder = target_folder;
      continue;
    }
    temporary.Created(target_);
    if (!unnamed_file) {
      if (!raw_file::WriteAll(file.Get(), content_.data(), content_.size())) Fail();
      raw_file::Apply(file.Get(), existing);
    }
    if (!file.Close()) Fail();
    temporary.MoveToTarget(target_, by_exchange);
    return;
  }
  Fail();
}

}  // namespace common
