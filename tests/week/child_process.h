// The programs the week starts: the watcher, a second watcher, the data runs
// that say what the destination must hold. Each is stopped as a user stops
// it: SIGTERM on POSIX; Ctrl-C on Windows, sent to the console the week
// keeps for itself and its programs, whose Ctrl-C the week ignores.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace week {

class ChildProcess {
 public:
  // Gives the week a console of its own where it needs one to stop its
  // programs (Windows, when its output is not a console); call once, first.
  static void PrepareStops();

  // Starts `program` with `args` (UTF-8), its standard output and error
  // into the file `output`, its standard input empty. Empty on failure,
  // with `problem` saying why.
  static std::unique_ptr<ChildProcess> Start(const std::filesystem::path& program,
                                             const std::vector<std::string>& args,
                                             const std::filesystem::path& output, std::string& problem);
  ~ChildProcess();  // ends it if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  unsigned long Id() const { return id_; }
  // Its exit status once it ended within `limit`.
  std::optional<long long> Wait(std::chrono::milliseconds limit);
  // Waits until a stop request would be taken as one rather than end it at
  // once: on Linux until it catches SIGTERM; elsewhere until `ready` says
  // so. False when it ended first or the limit passed.
  bool WaitUntilStoppable(std::chrono::milliseconds limit, const std::function<bool()>& ready);
  // Asks it to stop, as a user would.
  void RequestStop();
  void Kill();

 private:
  ChildProcess() = default;

  unsigned long id_ = 0;
  std::optional<long long> status_;
#ifdef _WIN32
  void* process_ = nullptr;
  void* job_ = nullptr;
#endif
};

// The text of an exit status: the number, and on Windows a status code in
// hex.
std::string StatusText(long long status);

}  // namespace week
