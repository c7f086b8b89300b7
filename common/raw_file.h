// Unbuffered file access on POSIX and Windows: the reader and the writer do
// their own buffering and line-end translation, so the C runtime's text mode
// never gets involved. Failures leave the reason for LastErrorText().
#pragma once

#include <cstddef>
#include <string>

namespace common::raw_file {

inline constexpr int kInvalid = -1;

// The system's words for the last failure of a call below.
std::string LastErrorText();
// The system's words for an error number (errno).
std::string ErrorText(int error);

// Which file a descriptor or a path stands for, where the system tells
// (POSIX; on Windows `known` stays false).
struct FileId {
  bool known = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileId&) const = default;
};

// Opens a regular file for reading: a descriptor, or kInvalid with the
// reason. Anything but a regular file (a folder, a pipe, a device) is
// refused without blocking.
int OpenForReading(const std::string& path, std::string& reason);
// The same, telling which file was opened.
int OpenForReading(const std::string& path, std::string& reason, FileId& id);
// Creates `path` for writing only if no file of that name exists; kInvalid
// otherwise, with `exists` telling whether that was the reason.
int CreateNew(const std::string& path, bool& exists);

// An unnamed file in `folder` that vanishes when closed unless it was given
// a name (Linux); kInvalid where the platform or file system has none.
int CreateUnnamed(const std::string& folder);
// Gives the unnamed file `fd` the name `path` if no file has that name; on
// failure `exists` tells whether that was the reason.
bool LinkUnnamed(int fd, const std::string& path, bool& exists);

// What replacing a file keeps of it.
struct Attributes {
  bool exists = false;
  bool regular = false;
  bool folder = false;
  unsigned mode = 0;  // permission bits
  long long owner = -1;
  long long group = -1;
  long long size = 0;      // bytes
  long long modified = 0;  // last change of the content, in nanoseconds since 1970 (whole seconds on Windows)
  FileId id;
};
// Why a file that is no regular file cannot be read or replaced: "Is a
// directory" for a folder, else "Not a regular file".
std::string NotRegularText(bool folder);
// The attributes of the file `path` names, following links; exists is
// false when there is none. One file status call.
Attributes AttributesOf(const std::string& path);

// What writing to `path` replaces: the path a chain of symbolic links there
// ends in (the path itself when it is no link) and the attributes of the
// file there. One file status call when `path` is no link.
struct Target {
  std::string path;
  Attributes attributes;
};
Target ResolveTarget(const std::string& path);
// Gives the file `fd` the permission bits, and where allowed the owner and
// group, of `attributes`.
void Apply(int fd, const Attributes& attributes);

// True when this process may write into the existing file `path`; false
// for a file set read-only, with the reason for LastErrorText().
bool MayWrite(const std::string& path);

// True when both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b);

// Bytes read (0 at the end of the file), or -1 on failure.
long long Read(int fd, char* buffer, std::size_t size);
// False unless every byte was written.
bool WriteAll(int fd, const char* data, std::size_t size);
bool SeekToStart(int fd);
bool Close(int fd);
// Replaces `to` by `from` in one step.
bool Rename(const std::string& from, const std::string& to);
// Replaces the regular file `to` by `from` in one step by exchanging the two
// names, then removes what `from` names now (the file `to` had). Unlike a
// rename over a file, ext4 does not write the new content out first, so it
// is only for replacing a file this program wrote itself. False, with
// nothing changed, where the system or file system has no exchange, or when
// what `to` names turns out not to be a regular file.
bool ReplaceByExchange(const std::string& from, const std::string& to);
void Remove(const std::string& path);

}  // namespace common::raw_file
