// Unbuffered binary file access on POSIX and Windows: the reader and the
// writer do their own buffering and line-end translation, so the C runtime's
// text mode never gets involved.
#pragma once

#include <cstddef>
#include <string>

namespace common::raw_file {

inline constexpr int kInvalid = -1;

// A descriptor, or kInvalid.
int OpenForReading(const std::string& path);
// Creates `path` for writing only if no file of that name exists; kInvalid
// otherwise, with `exists` telling whether that was the reason.
int CreateNew(const std::string& path, bool& exists);

// An unnamed file in `folder` that vanishes when closed unless it was given
// a name (Linux); kInvalid where the platform or file system has none.
int CreateUnnamed(const std::string& folder);
// Gives the unnamed file `fd` the name `path` if no file has that name; on
// failure `exists` tells whether that was the reason.
bool LinkUnnamed(int fd, const std::string& path, bool& exists);

// Bytes read (0 at the end of the file), or -1 on failure.
long long Read(int fd, char* buffer, std::size_t size);
// False unless every byte was written.
bool WriteAll(int fd, const char* data, std::size_t size);
bool SeekToStart(int fd);
bool Close(int fd);
void Remove(const std::string& path);

}  // namespace common::raw_file
