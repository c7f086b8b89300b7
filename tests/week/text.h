// Small tests on texts and on paths with '/' between names, as the plan
// gives them.
#pragma once

#include <string>

namespace week {

inline bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

inline bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether `path` lies inside `folder`.
inline bool Within(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && StartsWith(path, folder) && path[folder.size()] == '/';
}

}  // namespace week
