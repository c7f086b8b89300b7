/*
 * Makes a uniquely named folder under the system's temporary directory and deletes the whole tree
 * when the object ends.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace test_support {

TempDir::TempDir() {
  // Tells apart folders made within one clock tick: stamp 5000 gives names ending in 5000-0 and
  // 5000-1. Atomic, so threads can share it.
  static std::atomic<unsigned> sequence{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = std::filesystem::temp_directory_path() /
          ("corvane-test-" + std::to_string(stamp) + "-" + std::to_string(sequence++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // Taking the error code keeps remove_all from throwing out of the destructor; a folder that
  // cannot be removed is left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_support
