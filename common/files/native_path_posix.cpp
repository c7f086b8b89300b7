/*
 * Passes the bytes through unchanged in both directions, as POSIX names are plain bytes;
 * PathNameProblem finds nothing to report in a name.
 */
#include "common/files/native_path.h"

namespace common {

std::filesystem::path ToPath(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string FromPath(const std::filesystem::path& path) { return path.native(); }

std::string SystemPath(std::string_view utf8) { return std::string(utf8); }

std::string SystemPathText(std::string_view utf8) { return std::string(utf8); }

std::string PathNameProblem(std::string_view /*utf8*/) { return {}; }

}  // namespace common
