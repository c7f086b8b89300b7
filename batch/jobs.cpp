#include "batch/jobs.h"

#include <charconv>
#include <thread>

namespace batch {

unsigned DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : (cores > 4 ? 4 : cores);
}

bool ParseJobs(const std::string& text, unsigned& jobs) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, jobs);
  return result.ec == std::errc() && result.ptr == end && jobs >= 1 && jobs <= 256;
}

}  // namespace batch
