/*
 * Catches the stop signals and either cleans up and ends the program inside the handler or only
 * notes the request. Both ways of ending restore the default action and raise the signal again, so
 * the parent process sees a death by that signal.
 */
#include <csignal>
#include <cstdlib>

#include <signal.h>

#include "common/files/stop_request.h"
#include "common/files/temporary_files.h"

namespace common::stop_request {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void EndNow(int signal_number) {
  Request(signal_number);
  temporary_files::RemoveAll();
  std::signal(signal_number, SIG_DFL);
  // The signal is blocked while its own handler runs, so this one takes effect once EndNow
  // returns.
  std::raise(signal_number);
}

void Install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kStopSignals) {
    struct sigaction previous {};
    // A signal ignored by whoever started the program (nohup) stays ignored.
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

void EndAtOnce() { Install(EndNow); }

void StopAfterWork() {
  Install([](int signal_number) { Request(signal_number); });
}

void EndAsRequested() {
  const int signal_number = Requested() != 0 ? Requested() : SIGTERM;
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  // Reached only if the raise did not end the program, for instance with the signal blocked;
  // SIGTERM then gives 143.
  std::_Exit(128 + signal_number);
}

}  // namespace common::stop_request
