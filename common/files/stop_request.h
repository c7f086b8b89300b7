// How the program stops when it is asked to: Ctrl-C, SIGTERM or SIGHUP (a
// closed terminal or SSH session) on POSIX; Ctrl-C, Ctrl-Break, closing the
// console window, logging off or shutting down on Windows; or a request from
// within the program, such as a service's stop control. SIGQUIT keeps its
// default, and a signal ignored by whoever started the program stays ignored.
#pragma once

namespace common::stop_request {

// The desktop program: the temporary files in flight are removed and the
// program ends at once, as the signal would have ended it.
void EndAtOnce();
// The batch command: the request is noted, and the program finishes the work
// in hand, then ends itself (Requested, EndAsRequested). On Windows, closing
// the console, logging off and shutting down wait for that end for a few
// seconds, then remove the temporary files in flight.
void StopAfterWork();

// Asks for a stop as `signal` would; safe inside a signal handler and from
// any thread.
void Request(int signal) noexcept;
// The signal that asked for the stop, or 0.
int Requested() noexcept;

// Ends the program as the signal noted would have ended it.
[[noreturn]] void EndAsRequested();

}  // namespace common::stop_request
