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

  // Gives the file the target's name.
  void MoveToTarget(const std::string& shown_target) {
    if (!raw_file::Rename(path_, target_)) throw FileError(shown_target, raw_file::LastErrorText());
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

 private:
  int fd_;
};

}  // namespace

TextFileWriter::TextFileWriter(std::string target) : target_(std::move(target)) {}

void TextFileWriter::Write(std::string_view text) {
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    content_.append(text.substr(start, lf - start));
    content_.append("\r\n");
    start = lf + 1;
  }
  content_.append(text.substr(start));
}

void TextFileWriter::Commit() {
  const std::string target = raw_file::FinalPath(target_);
  const raw_file::Attributes existing = raw_file::AttributesOf(target);
  const std::string folder = FolderOf(target);
  auto fail = [this] { throw FileError(target_, raw_file::LastErrorText()); };

  // Unnamed until complete: a stop at any point before the name is given
  // leaves nothing behind.
  Descriptor unnamed(raw_file::CreateUnnamed(folder));
  if (unnamed.Get() != raw_file::kInvalid) {
    if (!raw_file::WriteAll(unnamed.Get(), content_.data(), content_.size())) fail();
    bool exists = existing.exists;
    if (!exists) {
      if (raw_file::LinkUnnamed(unnamed.Get(), target, exists)) {
        if (!unnamed.Close()) {
          const std::string reason = raw_file::LastErrorText();
          raw_file::Remove(target);  // no file had the name before
          throw FileError(target_, reason);
        }
        return;
      }
      if (!exists) fail();
    }
    // A file has the name: the new one gets a temporary name, then replaces it.
    raw_file::Apply(unnamed.Get(), existing);
    for (int attempt = 0; attempt < 100; ++attempt) {
      NamedTemporary temporary(folder, target);
      bool taken = false;
      if (raw_file::LinkUnnamed(unnamed.Get(), temporary.Path(), taken)) {
        temporary.Created(target_);
        if (!unnamed.Close()) fail();
        temporary.MoveToTarget(target_);
        return;
      }
      if (!taken) fail();
    }
    fail();
  }

  // Where the system has no unnamed files: a named temporary file throughout.
  for (int attempt = 0; attempt < 100; ++attempt) {
    NamedTemporary temporary(folder, target);
    bool taken = false;
    Descriptor fd(raw_file::CreateNew(temporary.Path(), taken));
    if (fd.Get() == raw_file::kInvalid) {
      if (taken) continue;
      fail();
    }
    temporary.Created(target_);
    if (!raw_file::WriteAll(fd.Get(), content_.data(), content_.size())) fail();
    raw_file::Apply(fd.Get(), existing);
    if (!fd.Close()) fail();
    temporary.MoveToTarget(target_);
    return;
  }
  fail();
}

}  // namespace common
