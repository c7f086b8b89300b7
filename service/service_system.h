// The system's side of the watch service: on Windows the Service Control
// Manager and the Event Log (service_win32.cpp); elsewhere there is nothing
// to install, since systemd runs `service run` as any program
// (service_posix.cpp).
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "service/service_log.h"

namespace batch::service_system {

// The exit statuses of the service commands beyond those every command
// shares (0: done, or running; 1: it failed; 2: a usage error, nothing
// done), as systemctl and LSB init scripts give them.
inline constexpr int kExitStopped = 3;       // status: installed, not running
inline constexpr int kExitNotInstalled = 4;  // status, start, stop, remove: no such service

// Whether install, remove, start, stop and status have a service manager
// to work with.
bool HasServiceManager();

// Why the service could not use `path` as given (a drive letter mapped to a
// share for a logged-on user), or nothing.
std::string PathProblem(const std::string& path);

// The conversion log of a service installed without --log.
std::string DefaultConversionLog();
// Makes the folder of that log, or gives the one there, an access list of
// its own: only Administrators, SYSTEM and the service's `account` (empty:
// NetworkService) may write it, Users read it. Empty, or the reason.
std::string MakeLogFolder(const std::string& folder, const std::string& account);

// Each returns the exit status, having said what it did on `out`, or what
// went wrong on `err`.
// `run_arguments` follow the program on the service's command line; an
// `account` other than a built-in one must be known (a usage error
// otherwise), has its password read from `in` and is given the right to log
// on as a service, all before the installed service is changed.
int Install(const std::vector<std::string>& run_arguments, const std::string& account, std::istream& in,
            std::ostream& out, std::ostream& err);
int Remove(std::ostream& out, std::ostream& err);
int Start(std::ostream& out, std::ostream& err);
int Stop(std::ostream& out, std::ostream& err);
int Status(std::ostream& out, std::ostream& err);

// What the service manager is told while the service starts: that a step
// of the start is done and more follow, and that the start is over.
struct StartReport {
  std::function<void()> step;
  std::function<void()> running;
};
using ServiceBody =
    std::function<int(ServiceLog& log, const StartReport& start, const std::function<bool()>& stop_requested)>;

// Runs `body` as the service the service manager started, with the system's
// log and the manager's stop, shutdown and pre-shutdown controls as its stop
// request; false when the manager did not start this process (at once on
// Windows; wine may take seconds to say so). Call it before anything that
// may wait: the manager waits only so long for the process it started to
// come back to it, and the body's start is told as it goes.
bool RunUnderServiceManager(const ServiceBody& body);

}  // namespace batch::service_system
