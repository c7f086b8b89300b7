#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace batch {

// corvane-convert service install|remove|start|stop|status|run: the watch
// loop as a Windows service, started at boot with nobody logged on; `run`
// is what the service manager (or a systemd unit) starts. A password for
// --account is read from `in`.
int RunServiceCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace batch
