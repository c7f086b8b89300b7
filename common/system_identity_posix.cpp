/*
 * Asks the system for the host name and for the effective user's name.
 */
#include "common/system_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace common {

std::string HostName() {
  char name[256 + 1] = {};  // POSIX host names take at most 255 bytes
  // The last byte is withheld and stays zero, so even a truncated name is terminated.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string AccountName() {
  const uid_t user = ::geteuid();
  std::vector<char> buffer(1024);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
    // The buffer doubles from 1 KiB to at most 1 MiB; after that the number is returned.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error == 0 && found != nullptr && found->pw_name != nullptr) return found->pw_name;
    return std::to_string(user);
  }
}

}  // namespace common
