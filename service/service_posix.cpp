// No service manager to install into: systemd starts `service run` as any
// program, and its stop is SIGTERM.
#include "service/service_system.h"
#include "common/exit_status.h"

namespace batch::service_system {

bool HasServiceManager() { return false; }
std::string PathProblem(const std::string&) { return {}; }
std::string DefaultConversionLog() { return {}; }
std::string MakeLogFolder(const std::string&, const std::string&) { return "no service manager"; }

int Install(const std::vector<std::string>&, const std::string&, std::istream&, std::ostream&, std::ostream&) {
  return common::kExitUsage;
}
int Remove(std::ostream&, std::ostream&) { return common::kExitUsage; }
int Start(std::ostream&, std::ostream&) { return common::kExitUsage; }
int Stop(std::ostream&, std::ostream&) { return common::kExitUsage; }
int Status(std::ostream&, std::ostream&) { return common::kExitUsage; }

bool RunUnderServiceManager(const ServiceBody&) { return false; }

}  // namespace batch::service_system
