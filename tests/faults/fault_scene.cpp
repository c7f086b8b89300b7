/*
 * Sets up the folder tree of one fault case and takes snapshots of it. The Scene constructor
 * writes the inputs, lets the case arrange its fault, then adds the earlier run's outputs and, if
 * asked, fills the disk. Tree turns the result into a map, so that a test can compare the state
 * before and after a job.
 */
#include "tests/faults/fault_scene.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "tests/support/files.h"

#if !defined(_WIN32)
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace faults {

namespace fs = std::filesystem;

TmpfsMount::TmpfsMount(const fs::path& folder, const char* size) : folder_(folder) {
#if defined(_WIN32)
  (void)size;
  problem_ = "mounting a tmpfs needs Linux";
#else
  if (geteuid() != 0) {
    problem_ = "mounting a tmpfs needs root";
    return;
  }
  const std::string options = std::string("size=") + size;
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    problem_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
#endif
}

// In a Scene, `mount` is declared after `dir` and so is destroyed first: the tmpfs is detached
// before the temporary folder's destructor runs. MNT_DETACH works even while a file in it is still
// open.
TmpfsMount::~TmpfsMount() {
#if !defined(_WIN32)
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
#endif
}

namespace {

// Writes until the file system refuses.
void FillUp(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  const std::string chunk(4096, 'F');
  // Flushing after each chunk brings a refusal to light at once instead of leaving it in the
  // stream's buffer.
  while (out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())) && out.flush()) {
  }
}

}  // namespace

Scene::Scene(const std::string& report_bytes, const std::string& library_bytes, Arrange arrange) {
  fs::create_directories(dir.Path() / "in" / "A.D");
  fs::create_directories(dir.Path() / "out");
  report = Root("in/A.D/epatemp.txt");
  library = Root("in/lib8261.ini");
  destination = Root("out");
  library_out = Root(kLibraryTarget);
  test_support::WriteBytes(report, report_bytes);
  test_support::WriteBytes(library, library_bytes);
  if (arrange != nullptr) arrange(*this);
  // Must come before FillUp: if the tmpfs could not be mounted, filling would go on to the
  // machine's real disk.
  if (!skip_reason.empty()) return;
  // What an earlier run left in the destination.
  for (const char* name : {kDataTarget, kLibraryTarget, "out/OTHER.txt"}) {
    // Written after `arrange`, since a tmpfs mounted over out/ would hide files put there earlier.
    // A name the fault already occupies, such as a folder, is left as it is.
    if (!fs::exists(dir.Path() / name)) test_support::WriteBytes(Root(name), std::string("earlier ") + name + "\r\n");
  }
  if (fill_disk) FillUp(dir.Path() / "out" / "filler");
}

std::map<std::string, std::string> Tree(const Scene& scene) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(scene.dir.Path())) {
    const std::string name = fs::relative(entry.path(), scene.dir.Path()).generic_string();
    if (entry.is_directory()) {
      tree[name] = "<folder>";
    } else if (!entry.is_regular_file()) {
      // Such an entry is not opened, as reading a named pipe without a writer would block.
      tree[name] = "<special file>";
    } else if (name.rfind("in/", 0) == 0) {
      tree[name] = "<input of " + std::to_string(entry.file_size()) + " bytes>";
    } else {
      tree[name] = test_support::ReadBytes(entry.path().string());
    }
  }
  return tree;
}

}  // namespace faults
