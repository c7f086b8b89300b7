// Runs the built command as a user does: from inside folders with relative
// paths, through a pipe that closes early, onto a full device, and stopped by
// signals halfway through a rerun into a full destination.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/report_files.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/file_error_line.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string output;
};

// Runs `command` with bash, standard error joined to standard output.
Result Shell(const std::string& command) {
  std::FILE* pipe = popen(("bash -c '" + command + "' 2>&1").c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Quoted for the inner command of Shell (the paths hold no quotes).
std::string Q(const std::string& text) { return "\"" + text + "\""; }

const std::string kCli = CORVANE_CLI_PATH;

using batch_test::Put;

TEST(Cli, NamesDataFilesAfterTheDataFolderWhateverFormThePathTakes) {
  test_support::TempDir dir;
  Put(dir, "seq/A0309001.D/epatemp.txt", report_builder::TypicalReport(3));
  const std::string report = test_support::ReadBytes(dir.File("seq/A0309001.D/epatemp.txt"));
  const std::string data_folder = dir.File("seq/A0309001.D");
  for (const std::string report_arg : {"epatemp.txt", "./epatemp.txt", ".", "../A0309001.D/epatemp.txt"}) {
    // A '\' at the end of the destination ends it as '/' does: in the
    // shell's words ../out\\ is the path ../out\.
    for (const std::string dest : {".", "../out", "../out/", "../out\\\\"}) {
      fs::remove_all(dir.File("seq/out"));
      const auto run = Shell("cd " + Q(data_folder) + " && " + Q(kCli) + " data --dest " + dest + " " + report_arg);
      EXPECT_EQ(run.status, 0) << report_arg << " " << dest << ": " << run.output;
      const std::string written = dest == "." ? data_folder + "/A0309001.txt" : dir.File("seq/out/A0309001.txt");
      EXPECT_TRUE(fs::exists(written)) << report_arg << " " << dest;
      fs::remove(written);
      // The report itself is never touched.
      EXPECT_EQ(test_support::ReadBytes(dir.File("seq/A0309001.D/epatemp.txt")), report);
      EXPECT_EQ(test_support::Snapshot(data_folder).size(), 1u) << report_arg << " " << dest;
    }
  }
  // A message names the report as given.
  Put(dir, "seq/B.D/epatemp.txt", "not a report\n");
  const auto run = Shell("cd " + Q(dir.File("seq")) + " && " + Q(kCli) + " data --dest out B.D/epatemp.txt");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Message: File: B.D/epatemp.txt not valid\n");
}

TEST(Cli, ConvertsToTheEndWhenStandardErrorClosesEarly) {
  test_support::TempDir dir;
  for (int i = 0; i < 300; ++i) Put(dir, "tree/S" + std::to_string(i) + ".D/epatemp.txt", "not a report\n");
  const auto run = Shell(Q(kCli) + " data --dest " + Q(dir.File("out")) + " " + Q(dir.File("tree")) +
                         " 2>&1 | head -n 2 >/dev/null; echo ${PIPESTATUS[0]}");
  EXPECT_EQ(run.output, "1\n");  // the usual status: there were notices
  EXPECT_EQ(test_support::Snapshot(dir.File("out")).size(), 300u);
}

TEST(Cli, SaysSoWhenItCannotWriteItsOutput) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const std::string args : {"--help", "--version", "data --help"}) {
    const auto run = Shell(Q(kCli) + " " + args + " >/dev/full");
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_EQ(run.output, "corvane-convert: cannot write to standard output: No space left on device\n") << args;
  }
}

TEST(Cli, EndsItsOutputQuietlyWhenNothingReadsItAnyMore) {
  test_support::TempDir dir;
  const std::string fifo = Q(dir.File("fifo"));
  for (const std::string args : {"--help", "--version", "data --help"}) {
    // Standard output a pipe whose reader has gone: the pipe opened to read
    // and write, then to write, then the first closed.
    const auto run = Shell("mkfifo " + fifo + " && exec 3<>" + fifo + " 4>" + fifo + " 3<&- && " + Q(kCli) + " " +
                           args + " >&4; echo $?; rm " + fifo);
    EXPECT_EQ(run.output, "0\n") << args;
  }
}

TEST(Cli, ReportsThroughItsExitStatus) {
  test_support::TempDir dir;
  Put(dir, "S.D/epatemp.txt", report_builder::TypicalReport(2));
  Put(dir, "big.D/epatemp.txt", report_builder::TypicalReport(100));
  EXPECT_EQ(Shell(Q(kCli) + " data --dest " + Q(dir.File("out")) + " " + Q(dir.File("S.D/epatemp.txt"))).status, 0);
  EXPECT_EQ(Shell(Q(kCli) + " data --dest " + Q(dir.File("out")) + " " + Q(dir.File("none.txt"))).status, 1);
  EXPECT_EQ(Shell(Q(kCli) + " data " + Q(dir.File("S.D/epatemp.txt"))).status, 2);
  // A destination that is a file: one line naming it, nothing converted.
  const auto refused = Shell(Q(kCli) + " data --dest " + Q(dir.File("S.D/epatemp.txt")) + " " + Q(dir.File("S.D")));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.output,
            "corvane-convert: cannot write data files into " + dir.File("S.D/epatemp.txt") + ": not a folder\n");
  EXPECT_EQ(Shell(Q(kCli) + " bogus").status, 2);
  EXPECT_EQ(Shell(Q(kCli)).status, 2);
  // A file-size limit fails the write with its line, not the program.
  const auto limited = Shell("ulimit -f 1; " + Q(kCli) + " data --dest " + Q(dir.File("small")) + " " +
                             Q(dir.File("big.D/epatemp.txt")));
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.output, test_support::FileErrorLine(dir.File("small") + "/big.txt", "File too large"));
  const auto version = Shell(Q(kCli) + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("corvane-convert ", 0), 0u);
}

// The files in `folder` that are neither data files nor the program's own
// temporary files.
std::vector<std::string> Strays(const std::string& folder) {
  std::vector<std::string> strays;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".cc", 0) == 0) continue;
    if (name.size() < 5 || name.substr(name.size() - 4) != ".txt") strays.push_back(name);
  }
  return strays;
}

// Starts the command with its standard error into `err` (a file's path).
pid_t Start(const std::vector<std::string>& args, const std::string& err = "/dev/null") {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (std::freopen(err.c_str(), "w", stderr) == nullptr) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

TEST(Cli, AStopAtAnyMomentLeavesCompleteDataFilesAndNoTemporaryFile) {
  test_support::TempDir dir;
  constexpr int kReports = 400;
  // The first hundred data folders come twice, early in the run: the later
  // report's data file replaces the earlier one's, written moments before.
  constexpr int kTwice = 100;
  for (int i = 0; i < kReports; ++i) {
    const std::string sample = "S" + std::to_string(i) + ".D/epatemp.txt";
    Put(dir, (i < kTwice ? "tree/A/" : "tree/") + sample, report_builder::TypicalReport(20 + i % 50));
    if (i < kTwice) Put(dir, "tree/B/" + sample, report_builder::TypicalReport(21 + i % 50));
  }
  const std::vector<std::string> args = {kCli, "data", "--dest", dir.File("out"), dir.File("tree")};
  // The new data files, the earlier ones of those written twice, and the old
  // ones of an earlier run to rerun over.
  ASSERT_EQ(Shell(Q(kCli) + " data --dest " + Q(dir.File("new")) + " " + Q(dir.File("tree"))).status, 1);
  const auto fresh = test_support::Snapshot(dir.File("new"));
  ASSERT_EQ(Shell(Q(kCli) + " data --dest " + Q(dir.File("first")) + " " + Q(dir.File("tree/A"))).status, 0);
  const auto first = test_support::Snapshot(dir.File("first"));
  fs::create_directories(dir.File("out"));
  for (const auto& [name, bytes] : fresh) test_support::WriteBytes(dir.File("out/" + name), "old " + name + "\r\n");

  std::mt19937 random(8261);
  std::uniform_int_distribution<int> delay_us(0, 60000);
  std::set<pid_t> killed_hard;
  // A closed terminal (SIGHUP) stops it as Ctrl-C and kill do.
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
  for (int round = 0; round < 24; ++round) {
    const int signal_number = kSignals[round % 4];
    const pid_t child = Start(args, dir.File("err.txt"));
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(child, signal_number);
    int status = 0;
    waitpid(child, &status, 0);
    if (signal_number == SIGKILL) {
      killed_hard.insert(child);
    } else {
      // It ends as the signal asked, and a deliberate stop is no failure of
      // the reports in hand.
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal_number) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) <= 1))
          << "wait status " << status << " after signal " << signal_number;
      EXPECT_EQ(test_support::ReadBytes(dir.File("err.txt")).find("FileError"), std::string::npos)
          << "after signal " << signal_number;
    }
    for (const auto& [name, bytes] : test_support::Snapshot(dir.File("out"))) {
      if (name[0] == '.') {
        // Only a run that could not clean up may leave one, killed outright
        // between naming its file and renaming it; a later run that gets
        // going removes it.
        const pid_t maker = static_cast<pid_t>(std::stoul(name.substr(3, name.find('-') - 3), nullptr, 16));
        EXPECT_EQ(killed_hard.count(maker), 1u) << name << " after signal " << signal_number;
        continue;
      }
      ASSERT_TRUE(fresh.count(name)) << name;
      EXPECT_TRUE(bytes == fresh.at(name) || bytes == "old " + name + "\r\n" ||
                  (first.count(name) != 0 && bytes == first.at(name)))
          << name << " is neither old nor new";
    }
    EXPECT_EQ(Strays(dir.File("out")), std::vector<std::string>{}) << "round " << round;
  }
  // A run to the end leaves the new files and nothing else, also not what a
  // run killed outright may have left.
  ASSERT_EQ(Shell(Q(kCli) + " data --dest " + Q(dir.File("out")) + " " + Q(dir.File("tree"))).status, 1);
  EXPECT_EQ(test_support::Snapshot(dir.File("out")), fresh);
  for (const auto& entry : fs::directory_iterator(dir.File("out"))) {
    EXPECT_NE(entry.path().filename().string().rfind(".cc", 0), 0u) << entry.path();
  }
}

TEST(Cli, WatchOnceTakesFoldersAsGivenAndNamesDataFilesFromTheFullPath) {
  test_support::TempDir dir;
  Put(dir, "seq/A.D/epatemp.txt", report_builder::TypicalReport(3));
  Put(dir, "seq/B.D/epatemp.txt", "not a report\n");
  const auto run = Shell("cd " + Q(dir.File("seq")) + " && " + Q(kCli) + " watch --once --settle 0 --dest ../out .");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Message: File: ./B.D/epatemp.txt not valid\n");
  EXPECT_EQ(test_support::Snapshot(dir.File("out")).size(), 2u);
  const auto inside = Shell("cd " + Q(dir.File("seq/A.D")) + " && " + Q(kCli) + " watch --once --settle 0 --dest ../../in .");
  EXPECT_EQ(inside.status, 0) << inside.output;
  EXPECT_TRUE(fs::exists(dir.File("in/A.txt")));
  // A mistyped folder is told at once; the others are converted all the same.
  const auto typo = Shell("cd " + Q(dir.File("seq")) + " && " + Q(kCli) + " watch --once --settle 0 --dest ../typo A.D C.D");
  EXPECT_EQ(typo.status, 1);
  EXPECT_EQ(typo.output.rfind(std::string(test_support::kFileErrorLineStart) + "C.D: ", 0), 0u)
      << typo.output;
  EXPECT_TRUE(fs::exists(dir.File("typo/A.txt")));
}

// Waits for `child` for at most ten seconds; its exit status, or -1 when it
// did not exit normally or in time (it is then killed).
// Ends a program a test started, should the test end before it did: an
// orphan would hold the test runner's output open.
class Reaped {
 public:
  explicit Reaped(pid_t child) : child_(child) {}
  ~Reaped() {
    if (waitpid(child_, nullptr, WNOHANG) != 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  Reaped(const Reaped&) = delete;
  Reaped& operator=(const Reaped&) = delete;

 private:
  pid_t child_;
};

int ExitStatus(pid_t child) {
  for (int waited_ms = 0; waited_ms < 10000; waited_ms += 10) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

// Waits until the process `pid` has a handler for `signal_number`, as Linux
// shows in /proc/PID/status; false when it ended first.
bool WaitUntilItCatches(pid_t pid, int signal_number) {
  for (int attempt = 0; attempt < 5000; ++attempt) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status) return false;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) != 0) continue;
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      if ((caught >> (signal_number - 1)) & 1u) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(Cli, WatchStoppedBySignalMidConversionLeavesWholeDataFilesAndExitsZero) {
  test_support::TempDir dir;
  constexpr int kReports = 400;
  for (int i = 0; i < kReports; ++i) {
    Put(dir, "tree/S" + std::to_string(i) + ".D/epatemp.txt", report_builder::TypicalReport(20 + i % 50));
  }
  ASSERT_EQ(Shell(Q(kCli) + " data --dest " + Q(dir.File("new")) + " " + Q(dir.File("tree"))).status, 0);
  const auto fresh = test_support::Snapshot(dir.File("new"));
  // Data files of an earlier run, older than the reports: all to convert again.
  auto write_old_files = [&] {
    fs::remove_all(dir.File("out"));
    fs::create_directories(dir.File("out"));
    for (const auto& [name, bytes] : fresh) {
      test_support::WriteBytes(dir.File("out/" + name), "old " + name + "\r\n");
      fs::last_write_time(dir.File("out/" + name), fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
  };
  const std::vector<std::string> args = {kCli, "watch", "--interval", "0.05", "--settle", "0", "--dest", dir.File("out"),
                                         dir.File("tree")};
  std::mt19937 random(13);
  std::uniform_int_distribution<int> delay_us(0, 150000);
  for (int round = 0; round < 12; ++round) {
    const int signal_number = round % 2 == 0 ? SIGINT : SIGTERM;
    write_old_files();
    const pid_t child = Start(args);
    ASSERT_GT(child, 0);
    // From the moment it catches the signal; before, the signal would end it
    // as it ends any program.
    ASSERT_TRUE(WaitUntilItCatches(child, signal_number));
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(child, signal_number);
    EXPECT_EQ(ExitStatus(child), 0) << "signal " << signal_number;
    for (const auto& [name, bytes] : test_support::Snapshot(dir.File("out"))) {
      ASSERT_TRUE(fresh.count(name)) << name << " after signal " << signal_number;
      EXPECT_TRUE(bytes == fresh.at(name) || bytes == "old " + name + "\r\n") << name << " is neither old nor new";
    }
  }
  // A pass to the end converts what is left, and nothing is left over.
  ASSERT_EQ(Shell(Q(kCli) + " watch --once --settle 0 --dest " + Q(dir.File("out")) + " " + Q(dir.File("tree"))).status, 0);
  EXPECT_EQ(test_support::Snapshot(dir.File("out")), fresh);
}

// A watch that keeps running, by notice and polled: what is there at the
// start and what comes later gives the data files and lines data gives.
// Watched by notice, a later report is found with no poll at all.
TEST(Cli, AWatchByNoticeOrPolledConvertsWhatComesAsDataDoes) {
  test_support::TempDir dir;
  for (const auto& [report, bytes] : batch_test::MixedTree(2, 5, 3)) Put(dir, report, bytes);
  int round = 0;
  for (const std::string mode : {"--notify", "--poll"}) {
    const std::string out = dir.File("out" + mode);
    const std::string err = dir.File("err" + mode);
    const std::string by_data = dir.File("data" + mode);
    const auto data_of_tree = [&] {
      fs::remove_all(by_data);
      return Shell(Q(kCli) + " data --dest " + Q(by_data) + " " + Q(dir.File("tree"))).output;
    };
    const auto converted_as_data = [&] {
      for (int waited_ms = 0; waited_ms < 10000; waited_ms += 50) {
        if (fs::exists(out) && test_support::Snapshot(out) == test_support::Snapshot(by_data)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return false;
    };
    const pid_t child = Start({kCli, "watch", mode, "--interval", "0.2", "--settle", "0.3", "--dest", out, dir.File("tree")}, err);
    ASSERT_GT(child, 0);
    const Reaped reaped(child);
    data_of_tree();
    ASSERT_TRUE(converted_as_data()) << mode;
    // A new run folder, last in path order, whose data folders share names
    // with those converted already.
    const std::string run = "tree/zz" + std::to_string(++round);
    Put(dir, run + "/S0_0.D/epatemp.txt", report_builder::TypicalReport(8 + round));
    Put(dir, run + "/S9_9.D/epatemp.txt", "not a report, take " + std::to_string(round) + "\n");
    const std::string data_lines = data_of_tree();
    EXPECT_TRUE(converted_as_data()) << mode;
    kill(child, SIGTERM);
    EXPECT_EQ(ExitStatus(child), 0) << mode;
    EXPECT_EQ(batch_test::Replaced(test_support::ReadBytes(err), out, "OUT"), batch_test::Replaced(data_lines, by_data, "OUT"))
        << mode;
  }
}

}  // namespace

namespace {

TEST(Cli, ServiceRunWritesItsEntriesForTheJournalAndStopsOnSigterm) {
  test_support::TempDir dir;
  fs::create_directories(dir.File("in"));
  const std::string log = dir.File("journal.log");
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen(log.c_str(), "w", stderr) == nullptr) _exit(127);
    // What systemd sets when standard error goes to the journal.
    setenv("JOURNAL_STREAM", "8:12345", 1);
    execl(kCli.c_str(), kCli.c_str(), "service", "run", "--interval", "0.05", "--settle", "0", "--dest",
          dir.File("out").c_str(), dir.File("in").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  const Reaped reaped(child);
  ASSERT_TRUE(WaitUntilItCatches(child, SIGTERM));
  Put(dir, "in/A.D/epatemp.txt", report_builder::TypicalReport(3));
  Put(dir, "in/B.D/epatemp.txt", "not a report\n");
  for (int i = 0; i < 1000 && !fs::exists(dir.File("out/B.txt")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGTERM);
  EXPECT_EQ(ExitStatus(child), 0);
  EXPECT_TRUE(fs::exists(dir.File("out/A.txt")));
  EXPECT_EQ(test_support::ReadBytes(log),
            "<6>corvane-convert " + std::string(CORVANE_VERSION) + " started: converts the reports under " +
                dir.File("in") + " into " + dir.File("out") +
                ", by change notices where folders are on a local disk and looking every 0.05 s elsewhere, with a "
                "full look every 600 s, for reports unchanged for 0 s\n" +
                "<4>Message: File: " + dir.File("in/B.D/epatemp.txt") + " not valid\n" +
                "<6>corvane-convert stopped\n");
}

// Two watchers of one destination would convert every report twice: a
// second watch or service, however it spells the folder, refuses to start
// and names the first; data goes on and says so. Once the first has ended,
// the destination is free.
TEST(Cli, ASecondWatcherOfADestinationIsRefusedAndNamesTheFirst) {
  test_support::TempDir dir;
  Put(dir, "in/A.D/epatemp.txt", report_builder::TypicalReport(3));
  fs::create_directories(dir.File("out"));
  fs::create_directory_symlink(dir.File("out"), dir.File("link"));
  const pid_t first = Start({kCli, "watch", "--interval", "0.05", "--settle", "0", "--dest", dir.File("out"),
                             dir.File("in")});
  ASSERT_GT(first, 0);
  const Reaped reaped(first);
  ASSERT_TRUE(WaitUntilItCatches(first, SIGTERM));
  for (int i = 0; i < 1000 && !fs::exists(dir.File("out/A.txt")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string keeper = "corvane-convert watch (process " + std::to_string(first) + ", account ";
  const std::string refused = "; one watcher per destination\n";
  const struct {
    std::string command;
    std::string destination;  // as the line names it
  } seconds[] = {
      {"cd " + Q(dir.File("out")) + " && " + Q(kCli) + " watch --dest . ../in", "."},
      {"cd " + Q(dir.Path().string()) + " && " + Q(kCli) + " watch --once --dest link/ in", "link/"},
      {Q(kCli) + " service run --dest " + Q(dir.File("out") + "/") + " " + Q(dir.File("in")), dir.File("out") + "/"},
  };
  for (const auto& second : seconds) {
    const auto run = Shell(second.command);
    EXPECT_EQ(run.status, 2) << second.command << ": " << run.output;
    const std::string head = "corvane-convert: " + second.destination + " is kept already by " + keeper;
    const std::size_t at = run.output.find(head);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(refused, at), std::string::npos) << run.output;
  }
  const auto data = Shell(Q(kCli) + " data --dest " + Q(dir.File("link")) + " " + Q(dir.File("in")));
  EXPECT_EQ(data.status, 1);
  EXPECT_EQ(data.output.rfind("Message: " + dir.File("link") + " is kept by " + keeper, 0), 0u) << data.output;
  EXPECT_EQ(std::count(data.output.begin(), data.output.end(), '\n'), 1) << data.output;
  kill(first, SIGTERM);
  EXPECT_EQ(ExitStatus(first), 0);
  const auto after = Shell(Q(kCli) + " watch --once --dest " + Q(dir.File("link")) + " " + Q(dir.File("in")));
  EXPECT_EQ(after.status, 0) << after.output;
  EXPECT_EQ(after.output, "");
}

// A destination removed and made again while a watch by notice runs, with
// nothing new to convert: every data file it lost is written again.
TEST(Cli, AWatchWritesAgainWhatItsDestinationLostWhenItIsMadeAgain) {
  test_support::TempDir dir;
  for (const char* report : {"in/A.D/epatemp.txt", "in/B.D/epatemp.txt"}) {
    Put(dir, report, report_builder::TypicalReport(3));
    fs::last_write_time(dir.File(report), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  const std::string out = dir.File("out");
  const std::string err = dir.File("err.txt");
  const pid_t child = Start({kCli, "watch", "--notify", "--interval", "0.1", "--settle", "0", "--dest", out,
                             dir.File("in")}, err);
  ASSERT_GT(child, 0);
  const Reaped reaped(child);
  const auto both_written = [&] {
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(out + "/A.txt") && fs::exists(out + "/B.txt")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  ASSERT_TRUE(both_written());
  const auto written = test_support::Snapshot(out);
  for (int round = 0; round < 2; ++round) {
    fs::remove_all(out);
    if (round == 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fs::create_directories(out);
    EXPECT_TRUE(both_written()) << "round " << round;
    EXPECT_EQ(test_support::Snapshot(out), written) << "round " << round;
  }
  kill(child, SIGTERM);
  EXPECT_EQ(ExitStatus(child), 0);
  // A destination removed while the last names given in it are being made
  // durable is told, once a round; nothing else is.
  const std::vector<std::string> lines = test_support::LinesOf(test_support::ReadBytes(err));
  EXPECT_LE(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_NE(line.find(": " + out + ": "), std::string::npos) << line;
}

// With the system's limit of watched folders lowered in a user namespace of
// its own, the watch says so once and goes on by polling.
TEST(Cli, AWatchThatRunsOutOfWatchedFoldersPollsAndSaysSo) {
  test_support::TempDir dir;
  for (const char* report : {"in/s1/A.D/epatemp.txt", "in/s2/B.D/epatemp.txt", "in/s3/C.D/epatemp.txt"}) {
    Put(dir, report, report_builder::TypicalReport(3));
  }
  if (Shell("unshare -Ur sh -c \"echo 3 > /proc/sys/user/max_inotify_watches\"").status != 0) {
    GTEST_SKIP() << "no user namespace with a limit of its own here";
  }
  const std::string err = dir.File("err.txt");
  fs::create_directories(dir.File("out"));
  const pid_t child = Start({"/usr/bin/env", "unshare", "-Ur", "sh", "-c",
                             "echo 3 > /proc/sys/user/max_inotify_watches && exec \"$0\" \"$@\"", kCli, "watch",
                             "--interval", "0.2", "--settle", "0.2", "--dest", dir.File("out"), dir.File("in")},
                            err);
  ASSERT_GT(child, 0);
  const Reaped reaped(child);
  for (int waited_ms = 0; waited_ms < 10000 && test_support::Snapshot(dir.File("out")).size() < 3; waited_ms += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One found by polling alone, no notice being there for it.
  Put(dir, "in/s3/D.D/epatemp.txt", report_builder::TypicalReport(4));
  for (int waited_ms = 0; waited_ms < 10000 && !fs::exists(dir.File("out/D.txt")); waited_ms += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(child, SIGTERM);
  EXPECT_EQ(ExitStatus(child), 0);
  EXPECT_EQ(test_support::Snapshot(dir.File("out")).size(), 4u);
  EXPECT_EQ(test_support::ReadBytes(err),
            "Watch: change notices for " + dir.File("in") +
                " failed: the system's limit of watched folders is reached (fs.inotify.max_user_watches); it is polled "
                "every 0.2 s until a rescan finds them complete\n");
}

}  // namespace
