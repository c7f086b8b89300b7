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

// Opens a regular file for reading: a descriptor, or kInvalid with the
// reason. Anything but a regular file (a folder, a pipe, a device) is
// refused without blocking.
int OpenForReading(const std::string& path, std::string& reason);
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
  unsigned mode = 0;  // permission bits
  long long owner = -1;
  long long group = -1;
};
// The attributes of the file `path` names, following links; exists is
// false when there is none.
Attributes AttributesOf(const std::string& path);
// Gives the file `fd` the permission bits, and where allowed the owner and
// group, of `attributes`.
void Apply(int fd, const Attributes& attributes);

// True when both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b);

// The path a chain of symbolic links at `path` ends in (the path itself when
// it is no link): replacing that file keeps the links.
std::string FinalPath(const std::string& path);

// Bytes read (0 at the end of the file), or -1 on failure.
long long Read(int fd, char* buffer, std::size_t size);
// False unless every byte was written.
bool WriteAll(int fd, const char* data, std::size_t size);
bool SeekToStart(int fd);
bool Close(int fd);
// Replaces `to` by `from` in one step.
bool Rename(const std::string& from, const std::string& to);
void Remove(const std::string& path);

}  // namespace common::raw_file
