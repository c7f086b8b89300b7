// Unbuffered file access on POSIX and Windows: the reader and the writer do
// their own buffering and line-end translation, so the C runtime's text mode
// never gets involved. A call that fails leaves its reason for
// LastErrorText(), in the system's own words, on the calling thread.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>

namespace common::raw_file {

// An open file: a POSIX descriptor, or a Windows handle (which fits an int).
inline constexpr int kInvalid = -1;

// The system's words for the last failure of a call below on this thread.
std::string LastErrorText();
// Whether the last failure was another program having the file open in a
// way that shuts this one out (Windows: a sharing or lock violation). Such a
// file is free again once that program lets go.
bool LastErrorIsInUse();
// Whether the last failure was a file or folder that is not there.
bool LastErrorIsMissing();
// Whether the last failure was a refusal for want of rights.
bool LastErrorIsDenied();
// Whether the last failure may pass by itself: another program holding the
// file (Windows: also a refusal, which a virus scanner or an indexer that
// has just opened a new file gives for a moment).
bool LastErrorMayPass();
// The system's words for a POSIX error number (errno).
std::string ErrorText(int error);
// The system's words for an error std::filesystem gave.
std::string ErrorCodeText(const std::error_code& error);
// The system's words for a Windows error code (GetLastError); on POSIX the
// number alone.
std::string WindowsErrorText(unsigned long error);

// Which file a descriptor or a path stands for: device and inode on POSIX,
// volume serial number and file index on Windows.
struct FileId {
  bool known = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileId&) const = default;
};

// Creates the temporary file `path` for writing only if no file of that
// name exists; kInvalid otherwise, with `exists` telling whether that was the
// reason. On Windows the file is marked to be deleted when it is closed, by
// the system also when the process is killed, until RenameOpen names it.
int CreateTemporary(const std::string& path, bool& exists);
// Gives the temporary file `fd`, made at `from` by CreateTemporary, the name
// `to` in one step as Rename does; it stays open. On Windows its mark is
// cleared just before, and set again when the rename fails.
bool RenameOpen(int fd, const std::string& from, const std::string& to);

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
  unsigned mode = 0;  // permission bits; on Windows 0444 for a read-only file, else 0666
  long long owner = -1;
  long long group = -1;
  long long size = 0;      // bytes
  long long modified = 0;  // last change of the content, in nanoseconds since 1970
  // Last change of the file's status (a new name or link, a new mode) as
  // well as its content, in nanoseconds since 1970 (POSIX); 0 on Windows.
  long long changed = 0;
  FileId id;  // where the call tells it (POSIX always)
};
// Opens a regular file for reading: a descriptor, or kInvalid. Anything but
// a regular file (a folder, a pipe, a device) is refused without blocking.
// On Windows the open denies others write access for as long as the file is
// open, so that a file another program is still writing counts as in use.
// `opened`, when given, gets the file's identity, size and modification time.
int OpenForReading(const std::string& path, Attributes* opened = nullptr);
// As OpenForReading, but nobody is shut out meanwhile: others may go on
// writing, renaming or removing the file (a log another program appends to,
// a file that a checker must not keep its writer from replacing).
int OpenForReadingShared(const std::string& path, Attributes* opened = nullptr);

// Why a file that is no regular file cannot be read or replaced: "Is a
// directory" for a folder, else "Not a regular file".
std::string NotRegularText(bool folder);
// The attributes of the file `path` names, following links; exists is
// false when there is none. One file status call.
Attributes AttributesOf(const std::string& path);
// The identity of the open file `fd`.
FileId IdOf(int fd);
// The attributes of the open file `fd` now; exists is false when the call
// fails.
Attributes AttributesOfOpen(int fd);

// What writing to `path` replaces: the path a chain of symbolic links there
// ends in (the path itself when it is no link) and the attributes of the
// file there, its identity included.
struct Target {
  std::string path;
  Attributes attributes;
};
Target ResolveTarget(const std::string& path);
// Gives the file `fd` the permission bits, and where allowed the owner and
// group, of `attributes`.
void Apply(int fd, const Attributes& attributes);

// True when the existing file `path`, of `attributes`, may be replaced:
// false for a file whose mode grants no write permission (whoever runs the
// program, root included) or that this process may not write, with the
// reason for LastErrorText().
bool MayReplace(const std::string& path, const Attributes& attributes);

// True when both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b);

// Bytes read (0 at the end of the file), or -1 on failure.
long long Read(int fd, char* buffer, std::size_t size);
// Up to `size` bytes from `offset` on; -1 on failure.
long long ReadAt(int fd, char* buffer, std::size_t size, long long offset);
// False unless every byte was written.
bool WriteAll(int fd, const char* data, std::size_t size);
bool SeekToStart(int fd);
bool Close(int fd);

// Makes the content of the open file `fd` durable: on disk once this
// returns true.
bool Flush(int fd);
// Makes everything written to the file system holding `folder` durable with
// one call, content and names alike (Linux syncfs). False where the system
// has no such call, or with the reason when the flush failed; `supported`
// tells which.
bool FlushFileSystem(const std::string& folder, bool& supported);
// Makes the names in `folder` durable: the files it was given and lost
// survive a power cut (POSIX; Windows commits names as it gives them).
bool FlushFolder(const std::string& folder);

// Replaces `to` by `from` in one step, the content of `from` being durable
// already. On Windows the move is written through before it returns.
bool Rename(const std::string& from, const std::string& to);
void Remove(const std::string& path);
// Makes the folder `path` with the folders above it that are missing.
bool MakeFolders(const std::string& path);

// How many files this process may hold open at once, after raising the
// limit towards `wanted` as far as the system allows (POSIX: the soft limit
// up to the hard one; Windows has no such limit worth the name).
std::size_t OpenFileLimit(std::size_t wanted);
// Removes the file at `path`, without allocating on POSIX: safe inside a
// signal handler.
void RemoveInHandler(const char* path) noexcept;

}  // namespace common::raw_file
