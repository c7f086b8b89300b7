#include "common/files/stop_request.h"

#include <atomic>

namespace common::stop_request {

namespace {
std::atomic<int> g_requested{0};
}  // namespace

void Request(int signal) noexcept {
  int expected = 0;
  // The first request is the one the program ends by.
  g_requested.compare_exchange_strong(expected, signal);
}

int Requested() noexcept { return g_requested.load(); }

}  // namespace common::stop_request
