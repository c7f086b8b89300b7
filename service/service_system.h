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

// Whether install, remove, start, stop and status have a service manager
// to work with.
bool HasServiceManager();

// Why the service could not use `path` as given (a drive letter mapped to a
// share for a logged-on user), or nothing.
std::string PathProblem(const std::string& path);

// The conversion log of a service installed without --log.
std::string DefaultConversionLog();

// Each returns the exit status, having said what it did on `out`, or what
// went wrong on `err`.
// `run_arguments` follow the program on the service's command line; an
// `account` other than a built-in one has its password read from `in`.
int Install(const std::vector<std::string>& run_arguments, const std::string& account, std::istream& in,
            std::ostream& out, std::ostream& err);
int Remove(std::ostream& out, std::ostream& err);
int Start(std::ostream& out, std::ostream& err);
int Stop(std::ostream& out, std::ostream& err);
int Status(std::ostream& out, std::ostream& err);

using ServiceBody = std::function<int(ServiceLog& log, const std::function<bool()>& stop_requested)>;

// Runs `body` as the service the service manager started, with the system's
// log and the manager's stop, shutdown and pre-shutdown controls as its stop
// request; false, at once, when the manager did not start this process.
bool RunUnderServiceManager(const ServiceBody& body);

}  // namespace batch::service_system
