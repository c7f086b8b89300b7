#include "common/files/text_file_writer.h"

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "common/files/file_error.h"
#include "common/files/path_text.h"
#include "common/files/raw_file.h"
#include "common/files/stop_request.h"
#include "common/files/temporary_files.h"

namespace common {

namespace {

// Names tried for a temporary file before giving up: another program could
// hold a few, never this many.
constexpr int kTemporaryNameAttempts = 100;
// A target another program holds open is tried again for about three
// seconds, the pause doubling from a tenth of a second.
constexpr auto kFirstInUsePause = std::chrono::milliseconds(100);
constexpr int kInUseAttempts = 6;
// From this many files in one folder on, one flush of the file system is
// cheaper than a flush per file (about 0.6 ms each on a virtual disk).
constexpr std::size_t kFilesForAFileSystemFlush = 8;

[[noreturn]] void FailLast(const std::string& shown) {
  throw FileError(shown, raw_file::LastErrorText(), raw_file::LastErrorIsInUse());
}

// A failure to add a file to `folder`: a refusal names the folder, whose
// rights are what refused.
[[noreturn]] void FailInFolder(const std::string& shown, const std::string& folder) {
  if (raw_file::LastErrorIsDenied()) {
    throw FileError(shown, raw_file::LastErrorText() + " to add files to the folder " + folder);
  }
  FailLast(shown);
}

// Closes a descriptor unless it was handed on.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ != raw_file::kInvalid; }
  bool Close() { return raw_file::Close(Release()); }
  int Release() { return std::exchange(fd_, raw_file::kInvalid); }
  void Reset(int fd = raw_file::kInvalid) {
    if (fd_ != raw_file::kInvalid) raw_file::Close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = raw_file::kInvalid;
};

// Renames by `rename`, trying again for a few seconds while another
// program holds the target open (the file's own rights were checked before).
bool RenameWhileInUse(const std::function<bool()>& rename) {
  auto pause = kFirstInUsePause;
  for (int attempt = 1;; ++attempt) {
    if (rename()) return true;
    if (!raw_file::LastErrorMayPass() || attempt == kInUseAttempts || stop_request::Requested() != 0) return false;
    std::this_thread::sleep_for(pause);
    pause *= 2;
  }
}

}  // namespace

struct TextFileWriter::Rules {
  std::string never_replace;
  std::string never_replace_reason;
  raw_file::FileId never_replace_id;
  std::function<bool(std::string_view)> refused_name;
  std::string refused_name_reason;
  std::function<bool(const std::string&)> acceptable;
  std::string unacceptable_reason;
};

struct StagedFile::State {
  std::string target;  // as given: failures name it
  std::size_t size = 0;
  std::shared_ptr<const TextFileWriter::Rules> rules;
  std::string folder;  // where the file was written
  Descriptor file;
  raw_file::FileId id;  // the file's identity, taken as it is written
  bool unnamed = true;
  // A named temporary file: its path and its place in the register.
  std::string temporary;
  std::unique_ptr<temporary_files::Registration> registration;
  bool durable = false;
  std::optional<std::string> flush_failure;
  bool flush_failure_in_use = false;

  ~State() {
    file.Reset();
    if (!temporary.empty()) raw_file::Remove(temporary);
  }

  // Refuses a target that the rules keep; `resolved` is what a link there
  // leads to.
  void Check(const raw_file::Target& resolved) const {
    const raw_file::Attributes& existing = resolved.attributes;
    if (existing.exists && !rules->never_replace.empty()) {
      const bool kept = rules->never_replace_id.known && existing.id.known
                            ? existing.id == rules->never_replace_id
                            : raw_file::SameFile(resolved.path, rules->never_replace);
      if (kept) throw FileError(target, rules->never_replace_reason);
    }
    if (rules->refused_name && rules->refused_name(NamePart(resolved.path))) {
      throw FileError(target, rules->refused_name_reason);
    }
    if (!existing.exists) return;
    // Only a regular file is replaced: a rename over a device or a pipe
    // would take its name away.
    if (!existing.regular) throw FileError(target, raw_file::NotRegularText(existing.folder));
    if (!raw_file::MayReplace(resolved.path, existing)) FailLast(target);
    if (rules->acceptable && !rules->acceptable(resolved.path)) throw FileError(target, rules->unacceptable_reason);
  }

  // An unnamed file holding `content` in `in`, or an invalid one where the
  // system has none.
  Descriptor WriteUnnamed(const std::string& in, std::string_view content) const {
    Descriptor created(raw_file::CreateUnnamed(in));
    if (created.Valid() && !raw_file::WriteAll(created.Get(), content.data(), content.size())) FailLast(target);
    return created;
  }

  // The bytes written, read back from the file (which keeps no copy of them
  // in memory meanwhile).
  std::string ReadBack() const {
    std::string content(size, '\0');
    std::size_t done = 0;
    while (done < size) {
      const long long n = raw_file::ReadAt(file.Get(), content.data() + done, size - done, static_cast<long long>(done));
      if (n <= 0) {
        if (n == 0) throw FileError(target, "the file written was cut short");
        FailLast(target);
      }
      done += static_cast<std::size_t>(n);
    }
    return content;
  }

  // A named temporary file in `in` holding `content`, registered before it
  // exists so that a stop at any point removes it.
  void WriteNamed(const std::string& in, std::string_view content, const raw_file::Attributes& existing) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      std::string name = temporary_files::NewName(in);
      auto held = std::make_unique<temporary_files::Registration>(name);
      bool taken = false;
      Descriptor created(raw_file::CreateTemporary(name, taken));
      if (!created.Valid()) {
        if (taken) continue;
        FailInFolder(target, in);
      }
      temporary = std::move(name);
      registration = std::move(held);
      if (!raw_file::WriteAll(created.Get(), content.data(), content.size())) FailLast(target);
      raw_file::Apply(created.Get(), existing);
      file = std::move(created);
      return;
    }
    FailLast(target);
  }

  void Flush() {
    if (durable || flush_failure) return;
    if (raw_file::Flush(file.Get())) {
      durable = true;
    } else {
      flush_failure = raw_file::LastErrorText();
      flush_failure_in_use = raw_file::LastErrorIsInUse();
    }
  }

  // Gives the unnamed file a temporary name in `in`, then the name `path`.
  void LinkOver(const std::string& in, const std::string& path) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      const std::string name = temporary_files::NewName(in);
      const temporary_files::Registration held(name);
      bool taken = false;
      if (!raw_file::LinkUnnamed(file.Get(), name, taken)) {
        if (taken) continue;
        FailInFolder(target, in);
      }
      if (!RenameWhileInUse([&] { return raw_file::Rename(name, path); })) {
        const FileError failure(target, raw_file::LastErrorText(), raw_file::LastErrorIsInUse());
        raw_file::Remove(name);
        throw failure;
      }
      return;
    }
    FailLast(target);
  }

  Named NameUnnamed() {
    const raw_file::FileId written = id;
    bool exists = false;
    if (raw_file::LinkUnnamed(file.Get(), target, exists)) return {{}, written, folder};
    if (!exists) FailInFolder(target, folder);
    // Something has the name: what it is decides how it is replaced.
    raw_file::Target resolved = raw_file::ResolveTarget(target);
    Check(resolved);
    const std::string resolved_folder = FolderPart(resolved.path);
    if (resolved_folder != folder) {
      // A link leads into another folder, where the content must be too.
      const std::string content = ReadBack();
      file = WriteUnnamed(resolved_folder, content);
      if (!file.Valid()) {
        // That folder's file system has no unnamed files.
        unnamed = false;
        WriteNamed(resolved_folder, content, resolved.attributes);
        durable = false;
        Flush();
        if (flush_failure) throw FileError(target, *flush_failure, flush_failure_in_use);
        return NameTemporary();
      }
      if (!raw_file::Flush(file.Get())) FailLast(target);
      return NameResolved(resolved, resolved_folder, raw_file::IdOf(file.Get()));
    }
    return NameResolved(resolved, resolved_folder, written);
  }

  Named NameResolved(const raw_file::Target& resolved, const std::string& in, const raw_file::FileId& written) {
    if (!resolved.attributes.exists) {
      // A link to nothing yet, or the file went in the meantime.
      bool exists = false;
      if (raw_file::LinkUnnamed(file.Get(), resolved.path, exists)) return {{}, written, in};
      if (!exists) FailInFolder(target, in);
      return NameResolved(raw_file::ResolveTarget(resolved.path), in, written);
    }
    raw_file::Apply(file.Get(), resolved.attributes);
    LinkOver(in, resolved.path);
    return {resolved.attributes.id, written, in};
  }

  Named NameTemporary() {
    const raw_file::FileId written = raw_file::IdOf(file.Get());
    const raw_file::Target resolved = raw_file::ResolveTarget(target);
    Check(resolved);
    // Named while still open: on Windows closing it before would delete it.
    if (!RenameWhileInUse([&] { return raw_file::RenameOpen(file.Get(), temporary, resolved.path); })) {
      FailLast(target);
    }
    temporary.clear();
    registration.reset();
    if (!file.Close()) FailLast(target);
    return {resolved.attributes.id, written, FolderPart(resolved.path)};
  }
};

TextFileWriter::TextFileWriter(std::string target) : target_(std::move(target)), rules_(std::make_shared<Rules>()) {}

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
  rules_->never_replace = std::move(path);
  rules_->never_replace_reason = std::move(reason);
  rules_->never_replace_id = id;
}

void TextFileWriter::NeverReplaceNamed(std::function<bool(std::string_view name)> refused, std::string reason) {
  rules_->refused_name = std::move(refused);
  rules_->refused_name_reason = std::move(reason);
}

void TextFileWriter::ReplaceOnly(std::function<bool(const std::string& existing)> acceptable, std::string reason) {
  rules_->acceptable = std::move(acceptable);
  rules_->unacceptable_reason = std::move(reason);
}

StagedFile TextFileWriter::Stage() {
  StagedFile staged;
  StagedFile::State& state = *staged.state_;
  state.target = target_;
  state.size = content_.size();
  state.rules = rules_;
  // Unnamed until complete: most targets are new and get the name at once.
  state.folder = FolderPart(target_);
  state.file = state.WriteUnnamed(state.folder, content_);
  if (state.file.Valid()) {
    // Taken here, where files are written side by side, rather than when
    // they get their names one after the other.
    state.id = raw_file::IdOf(state.file.Get());
    return staged;
  }
  // Without unnamed files the temporary file must lie beside the file it
  // replaces, which a link may put in another folder.
  state.unnamed = false;
  const raw_file::Target resolved = raw_file::ResolveTarget(target_);
  state.Check(resolved);
  state.folder = FolderPart(resolved.path);
  state.WriteNamed(state.folder, content_, resolved.attributes);
  return staged;
}

void TextFileWriter::Commit() {
  StagedFile staged = Stage();
  staged.Flush();
  const StagedFile::Named named = staged.Name();
  if (!raw_file::FlushFolder(named.folder)) FailLast(target_);
}

StagedFile::StagedFile() : state_(std::make_unique<State>()) {}
StagedFile::StagedFile(StagedFile&&) noexcept = default;
StagedFile& StagedFile::operator=(StagedFile&&) noexcept = default;
StagedFile::~StagedFile() = default;

const std::string& StagedFile::Target() const { return state_->target; }

std::size_t StagedFile::Size() const { return state_->size; }

void StagedFile::Flush() { state_->Flush(); }

std::vector<std::string> StagedFile::FlushAll(std::span<StagedFile* const> files, const std::function<bool()>& stop) {
  std::vector<std::string> whole_systems;
  const auto waiting = [](const State& state) { return !state.durable && !state.flush_failure; };
  const auto stopped = [&] { return stop && stop(); };
  for (std::size_t i = 0; i < files.size() && !stopped(); ++i) {
    State& first = *files[i]->state_;
    if (!waiting(first)) continue;
    std::size_t in_folder = 0;
    for (std::size_t j = i; j < files.size(); ++j) {
      in_folder += waiting(*files[j]->state_) && files[j]->state_->folder == first.folder ? 1 : 0;
    }
    // A few files are flushed one by one: a flush of the file system would
    // also wait for whatever other programs have written to it.
    if (in_folder < kFilesForAFileSystemFlush) {
      first.Flush();
      continue;
    }
    // One flush of the file system covers every file written in it so far.
    bool supported = false;
    const bool flushed = raw_file::FlushFileSystem(first.folder, supported);
    const std::string reason = flushed || !supported ? std::string() : raw_file::LastErrorText();
    if (flushed) whole_systems.push_back(first.folder);
    for (std::size_t j = i; j < files.size(); ++j) {
      State& state = *files[j]->state_;
      if (!waiting(state) || state.folder != first.folder) continue;
      if (!supported) {
        if (stopped()) break;
        state.Flush();
      } else if (flushed) {
        state.durable = true;
      } else {
        state.flush_failure = reason;
      }
    }
  }
  return whole_systems;
}

StagedFile::Named StagedFile::Name() {
  State& state = *state_;
  state.Flush();
  if (state.flush_failure) throw FileError(state.target, *state.flush_failure, state.flush_failure_in_use);
  return state.unnamed ? state.NameUnnamed() : state.NameTemporary();
}

}  // namespace common
