// The exit statuses every command of corvane-convert shares.
#pragma once

namespace common {

inline constexpr int kExitOk = 0;       // no message box was shown
inline constexpr int kExitNotices = 1;  // at least one was
inline constexpr int kExitUsage = 2;    // the command line was wrong; nothing done

}  // namespace common
