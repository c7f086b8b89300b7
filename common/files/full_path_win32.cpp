/*
 * Sends each path through Normalised, with no shortcut for normal ones.
 */
#include "common/files/full_path.h"

namespace common {

std::string FullPaths::Of(const std::string& path) const { return Normalised(path); }

}  // namespace common
