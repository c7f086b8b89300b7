#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "common/files/process_identity.h"

namespace common {

unsigned long ThisProcess() { return static_cast<unsigned long>(::getpid()); }

bool ProcessIsGone(unsigned long process) {
  // 0 and -1 would ask about many processes at once.
  if (process == 0 || process > static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max())) return false;
  return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

}  // namespace common
