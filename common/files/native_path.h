// The one place where the program's UTF-8 texts meet the system's own
// encoding: UTF-16 on Windows, bytes as they are on POSIX. Every path that
// reaches std::filesystem or a system call goes through here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace common {

// A filesystem path from a UTF-8 text, and the UTF-8 text of a path.
std::filesystem::path ToPath(std::string_view utf8);
std::string FromPath(const std::filesystem::path& path);

// A path as the system's file calls take it: on Windows UTF-16 in the
// extended form (\\?\C:\... or \\?\UNC\server\...), which the system takes
// at any length and with any name (a folder CON.D, a name ending in a dot),
// a relative path being made absolute first as Windows resolves it (against
// the current folder; "D:rel" against drive D's own current folder); on
// POSIX the bytes as they are.
std::filesystem::path::string_type SystemPath(std::string_view utf8);
// Why a folder or file of that path could not be used as a user means it,
// or nothing: on Windows a name that ends in a dot or a space, which the
// system drops from every path but the extended form, so that most
// programs could not open what is there.
std::string PathNameProblem(std::string_view utf8);

// The same as UTF-8 text (on POSIX the path itself).
std::string SystemPathText(std::string_view utf8);
// The same as a std::filesystem path.
inline std::filesystem::path SystemFsPath(std::string_view utf8) { return std::filesystem::path(SystemPath(utf8)); }

}  // namespace common
