// One run of a fault case: a report and a method library under in/, a
// destination folder out/ holding files of an earlier run, and the fault
// arranged on top of that.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace faults {

// A small tmpfs mounted over a folder for the scene's lifetime.
class TmpfsMount {
 public:
  // Mounts, or leaves Mounted() false with the reason in Problem().
  TmpfsMount(const std::filesystem::path& folder, const char* size);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Problem() const { return problem_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string problem_;
};

struct Scene;
using Arrange = void (*)(Scene&);

struct Scene {
  Scene(const std::string& report_bytes, const std::string& library_bytes, Arrange arrange);

  std::string Root(const std::string& relative) const { return dir.File(relative); }

  test_support::TempDir dir;
  std::string report;        // the report given to the data job
  std::string library;       // the method library given to the library job
  std::string destination;   // the data job's destination folder
  std::string library_out;   // the library job's output file
  long long write_fault = -1;  // the size past which a write fails, or -1
  bool fill_disk = false;      // fill the destination's file system once populated
  std::string skip_reason;     // why this machine cannot show the fault
  std::unique_ptr<TmpfsMount> mount;
};

// The relative paths of the output files the two jobs write without a fault.
inline constexpr const char* kDataTarget = "out/A.txt";
inline constexpr const char* kLibraryTarget = "out/lib.txt";

// Every file and folder under the scene's root: relative path -> bytes;
// folders as "<folder>", the inputs under in/ by their size.
std::map<std::string, std::string> Tree(const Scene& scene);

}  // namespace faults
