/*
 * Chooses the number of conversion threads: a valid --jobs value, or else a default from the core
 * count.
 */
#include "batch/jobs.h"

#include <charconv>
#include <thread>

namespace batch {

unsigned DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency gives 0 when the count is unknown.
  return cores == 0 ? 1 : (cores > 4 ? 4 : cores);
}

bool ParseJobs(const std::string& text, unsigned& jobs) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, jobs);
  // The whole text must be the number: "4x" stops before end and fails.
  return result.ec == std::errc() && result.ptr == end && jobs >= 1 && jobs <= kMaxJobs;
}

std::string JobsFrom(const Arguments& parsed, unsigned& jobs) {
  jobs = DefaultJobs();
  const auto given = parsed.values.find("--jobs");
  if (given == parsed.values.end() || ParseJobs(given->second, jobs)) return {};
  return std::string("--jobs needs ") + kJobsWanted;
}

}  // namespace batch
