/*
 * Runs programs on POSIX with fork and execv and follows them by process id. Start hands back an
 * object that holds the id, and Wait collects the exit status. Once that status is stored, the
 * other methods leave the id alone. WaitUntilStoppable polls through Wait, and Kill finishes with
 * it, so both also clear away a program that has ended.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/week/child_process.h"

namespace week {

namespace {

// Whether Linux says that `pid` has a handler for `signal_number`.
bool Catches(pid_t pid, int signal_number) {
  // The SigCgt line is a hex mask in which signal n has bit n - 1: SIGTERM, 15, is bit 14, so a
  // mask of 4000 gives true. With no such file or line the answer is false.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    return ((caught >> (signal_number - 1)) & 1u) != 0;
  }
  return false;
}

}  // namespace

void ChildProcess::PrepareStops() {}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::filesystem::path& program,
                                                  const std::vector<std::string>& args,
                                                  const std::filesystem::path& output, std::string& problem) {
  std::vector<std::string> words = {program.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers go into `words`, which must stay unchanged until execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    problem = "cannot write " + output.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  const pid_t pid = fork();
  if (pid == 0) {
#ifdef __linux__
    // Ends with the week, should the week end first.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
    execv(argv[0], argv.data());
    // A program that cannot be run shows up as exit status 127 from Wait, not as a failure of
    // Start.
    _exit(127);
  }
  ::close(out);
  if (pid < 0) {
    problem = std::string("cannot start a program: ") + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->id_ = static_cast<unsigned long>(pid);
  return child;
}

ChildProcess::~ChildProcess() {
  if (status_) return;
  Kill();
}

std::optional<long long> ChildProcess::Wait(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!status_) {
    int status = 0;
    const pid_t ended = waitpid(static_cast<pid_t>(id_), &status, WNOHANG);
    if (ended == static_cast<pid_t>(id_)) {
      // Death by a signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

bool ChildProcess::WaitUntilStoppable(std::chrono::milliseconds limit, const std::function<bool()>& ready) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    // A limit of zero makes Wait look once, without sleeping.
    if (Wait(std::chrono::milliseconds(0))) return false;
#ifdef __linux__
    if (Catches(static_cast<pid_t>(id_), SIGTERM)) return true;
    (void)ready;
#else
    if (ready()) return true;
#endif
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void ChildProcess::RequestStop() {
  // After the status is collected the system may give the id to another process, so no signal goes
  // out.
  if (!status_) kill(static_cast<pid_t>(id_), SIGTERM);
}

void ChildProcess::Kill() {
  if (status_) return;
  kill(static_cast<pid_t>(id_), SIGKILL);
  // Reaps the killed program so that it does not stay a zombie, giving up after ten seconds.
  Wait(std::chrono::milliseconds(10000));
}

std::string StatusText(long long status) { return std::to_string(status); }

}  // namespace week
