#include <windows.h>

#include <atomic>
#include <csignal>

#include "common/files/stop_request.h"
#include "common/files/temporary_files.h"

namespace common::stop_request {

namespace {

// Windows ends the program about five seconds after closing its console,
// logging off or shutting down; the work in hand gets most of that.
constexpr DWORD kGraceMilliseconds = 4000;
constexpr DWORD kPollMilliseconds = 50;

std::atomic<bool> g_end_at_once{true};

int SignalOf(DWORD event) { return event == CTRL_C_EVENT ? SIGINT : SIGTERM; }

BOOL WINAPI OnConsoleEvent(DWORD event) {
  Request(SignalOf(event));
  const bool program_may_go_on = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (!g_end_at_once.load()) {
    if (program_may_go_on) return TRUE;  // the program stops itself
    // The program ends itself once the work in hand is done; this thread
    // waits for that, and cleans up should it take too long.
    for (DWORD waited = 0; waited < kGraceMilliseconds; waited += kPollMilliseconds) Sleep(kPollMilliseconds);
  }
  temporary_files::RemoveAll();
  return FALSE;  // then the default: the program ends
}

void Install(bool end_at_once) {
  g_end_at_once = end_at_once;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace

void EndAtOnce() { Install(true); }

void StopAfterWork() { Install(false); }

void EndAsRequested() { ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT)); }

}  // namespace common::stop_request
