// Who is converting where: the names a record of the work carries. Both are
// UTF-8 (on POSIX the bytes the system gives) and empty only when the
// system tells nothing.
#pragma once

#include <string>

namespace common {

// This computer's host name, as `hostname` shows it (no domain).
std::string HostName();

// The account this process runs as (its effective user): the user name on
// POSIX, or the number where the system has no name for it; DOMAIN\NAME on
// Windows, e.g. "NT AUTHORITY\NETWORK SERVICE" for a service.
std::string AccountName();

}  // namespace common
