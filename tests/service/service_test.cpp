// The watch service's portable parts: its command line, the arguments on
// the service's own command line, the access check, the lines that become
// log entries, and the loop run unattended on real folders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "service/access_check.h"
#include "batch/service_command.h"
#include "service/service_log.h"
#include "service/service_loop.h"
#include "service/service_system.h"
#include "service/windows_argument.h"
#include "platform/console/printed_text.h"
#include "tests/support/report_files.h"
#include "tests/data_conv/report_builder.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include "common/files/native_path.h"
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using batch::EntryKind;
using test_support::TempDir;

TEST(WindowsArgument, QuotesOnlyWhatNeedsItAndDoublesBackslashesBeforeQuotes) {
  struct Case {
    std::string argument;
    std::string quoted;
  };
  const Case cases[] = {
      {"--dest", "--dest"},
      {R"(D:\Data\)", R"(D:\Data\)"},
      {R"(\\server\share\Data)", R"(\\server\share\Data)"},
      {R"(C:\Program Files\CorvaneConvert\bin\corvane-convert.exe)",
       R"("C:\Program Files\CorvaneConvert\bin\corvane-convert.exe")"},
      {R"(D:\Lab Data\)", R"("D:\Lab Data\\")"},
      {R"(D:\Lab Data\\)", R"("D:\Lab Data\\\\")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {"", R"("")"},
      {"Messreihe Köln 測定", "\"Messreihe Köln 測定\""},
  };
  for (const Case& c : cases) EXPECT_EQ(batch::WindowsArgument(c.argument), c.quoted) << c.argument;
#if defined(_WIN32)
  // And the system's own parsing gives each one back.
  std::string line = "program.exe";
  for (const Case& c : cases) line += ' ' + batch::WindowsArgument(c.argument);
  int count = 0;
  wchar_t** parsed = CommandLineToArgvW(common::Widen(line).c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(count, static_cast<int>(std::size(cases)) + 1);
  for (int i = 1; i < count; ++i) EXPECT_EQ(common::Narrow(parsed[i]), cases[i - 1].argument);
  LocalFree(parsed);
#endif
}

TEST(AccessCheck, SaysOnceWhenAFolderOrTheDestinationIsLostOrBack) {
  TempDir dir;
  fs::create_directories(dir.File("in/one"));
  fs::create_directories(dir.File("out"));
  batch::AccessCheck check({dir.File("in/one"), dir.File("in/two")}, dir.File("out"));

  // At the first check only what cannot be used is told.
  auto changes = check.Check();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0].usable);
  EXPECT_EQ(changes[0].line.rfind("corvane-convert: cannot read the folder " + dir.File("in/two") + ": ", 0), 0u)
      << changes[0].line;
  EXPECT_TRUE(check.Check().empty());

  fs::create_directories(dir.File("in/two"));
  fs::remove(dir.File("out"));
  test_support::WriteBytes(dir.File("out"), "a file where the destination was");
  changes = check.Check();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(changes[0].usable);
  EXPECT_EQ(changes[0].line, "corvane-convert: the folder " + dir.File("in/two") + " can be read again");
  EXPECT_FALSE(changes[1].usable);
  EXPECT_EQ(changes[1].line.rfind("corvane-convert: cannot write data files into " + dir.File("out") + ": ", 0), 0u)
      << changes[1].line;
  EXPECT_TRUE(check.Check().empty());

  // Another reason is told again.
  fs::remove(dir.File("out"));
  changes = check.Check();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0].usable);
  EXPECT_TRUE(check.Check().empty());

  fs::create_directories(dir.File("out"));
  changes = check.Check();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].line, "corvane-convert: data files can be written into " + dir.File("out") + " again");
  EXPECT_TRUE(check.Check().empty());
}

// The entries of a service, as the loop wrote them, from any thread.
class RecordedLog : public batch::ServiceLog {
 public:
  void Write(EntryKind kind, const std::string& text) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.emplace_back(kind, text);
  }
  std::vector<std::pair<EntryKind, std::string>> Entries() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }
  // Waits up to ten seconds for an entry that begins with `text`.
  bool WaitFor(EntryKind kind, const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      for (const auto& [entry_kind, entry] : Entries()) {
        if (entry_kind == kind && entry.rfind(text, 0) == 0) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<EntryKind, std::string>> entries_;
};

TEST(ServiceLog, EachLineIsAnEntryAndAFileErrorLineAFailure) {
  RecordedLog log;
  {
    batch::LogLines lines(log);
    lines.Stream() << "Message: File: a not valid\nFileError: Can't perform";
    EXPECT_EQ(log.Entries().size(), 1u);  // the second line is not complete yet
    lines.Stream() << " one: x: No space left on device\r\n\n" << std::flush;
  }
  const std::vector<std::pair<EntryKind, std::string>> expected = {
      {EntryKind::kNotice, "Message: File: a not valid"},
      {EntryKind::kFailure, "FileError: Can't perform one: x: No space left on device"}};
  EXPECT_EQ(log.Entries(), expected);

  std::ostringstream journal;
  batch::StreamLog with_priorities(journal, true);
  with_priorities.Write(EntryKind::kStarted, "started");
  with_priorities.Write(EntryKind::kLost, "lost");
  with_priorities.Write(EntryKind::kFailure, "failed");
  EXPECT_EQ(journal.str(), "<6>started\n<4>lost\n<3>failed\n");
  std::ostringstream plain;
  batch::StreamLog(plain, false).Write(EntryKind::kFailure, "failed");
  EXPECT_EQ(plain.str(), "failed\n");
  // Run by hand on a terminal, a name's control characters are shown, never
  // obeyed.
  std::ostringstream terminal;
  platform::EscapeControlCharacters(true);
  batch::StreamLog(terminal, false).Write(EntryKind::kLost, "cannot read the folder /in/\x1b]0;t\a\xc2\x9b: gone");
  platform::EscapeControlCharacters(false);
  EXPECT_EQ(terminal.str(), "cannot read the folder /in/\\x1B]0;t\\x07\\xC2\\x9B: gone\n");
}

// Removes `path`, trying again while the service's own look holds it open
// (Windows lets no folder go while it is being listed).
void RemoveWhileWatched(const std::string& path) {
  for (int attempt = 0; attempt < 200 && fs::exists(path); ++attempt) {
    std::error_code busy;
    fs::remove_all(path, busy);
    if (busy) std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(fs::exists(path)) << path;
}

TEST(ServiceLoop, WaitsForItsDestinationConvertsTellsWhatItLostAndStops) {
  TempDir dir;
  fs::create_directories(dir.File("in"));
  // The destination's parent is a file: it cannot be made until that goes.
  test_support::WriteBytes(dir.File("share"), "not a folder");
  batch::WatchOptions settings;
  settings.conversion.destination = dir.File("share/out");
  settings.watch.folders = {dir.File("in"), dir.File("later")};
  settings.watch.interval = 20ms;
  settings.watch.settle = 0ms;
  // Polled: a folder watched through ReadDirectoryChangesW is held open,
  // and under wine it then stays in sight after it is removed.
  settings.watch.notices = batch::NoticeUse::kNowhere;
  RecordedLog log;
  std::atomic<bool> stop{false};
  int status = -1;
  std::thread service([&] { status = batch::RunServiceLoop(settings, log, [&] { return stop.load(); }); });

  // While it waits for the destination, a folder that is not there is told
  // too.
  EXPECT_TRUE(log.WaitFor(EntryKind::kLost, "corvane-convert: cannot write data files into " + dir.File("share/out")));
  EXPECT_TRUE(log.WaitFor(EntryKind::kLost, "corvane-convert: cannot read the folder " + dir.File("later") + ": "));
  RemoveWhileWatched(dir.File("share"));
  EXPECT_TRUE(log.WaitFor(EntryKind::kBack, "corvane-convert: data files can be written into " + dir.File("share/out")));
  batch_test::Put(dir, "in/seq/A.D/epatemp.txt", report_builder::TypicalReport(3));
  batch_test::Put(dir, "in/seq/B.D/epatemp.txt", "not a report\n");
  EXPECT_TRUE(log.WaitFor(EntryKind::kNotice, "Message: File: " + dir.File("in/seq/B.D/epatemp.txt") + " not valid"));
  RemoveWhileWatched(dir.File("in"));
  EXPECT_TRUE(log.WaitFor(EntryKind::kLost, "corvane-convert: cannot read the folder " + dir.File("in") + ": "));
  fs::create_directories(dir.File("in"));
  EXPECT_TRUE(log.WaitFor(EntryKind::kBack, "corvane-convert: the folder " + dir.File("in") + " can be read again"));
  fs::create_directories(dir.File("later"));
  EXPECT_TRUE(log.WaitFor(EntryKind::kBack, "corvane-convert: the folder " + dir.File("later") + " can be read again"));
  stop = true;
  service.join();

  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(dir.File("share/out/A.txt")));
  const auto entries = log.Entries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries.front().first, EntryKind::kStarted);
  EXPECT_EQ(entries.front().second, "corvane-convert " CORVANE_VERSION " started: converts the reports under " +
                                        dir.File("in") + ", " + dir.File("later") + " into " + dir.File("share/out") +
                                        ", looking every 0.02 s, with a full look every 600 s, for reports "
                                        "unchanged for 0 s");
  EXPECT_EQ(entries.back(), std::make_pair(EntryKind::kStopped, std::string("corvane-convert stopped")));
  // Each loss is told once: a folder given that cannot be read by the
  // check alone, not again as the look's FileError line. (A folder inside
  // it removed while a look lists it still gets its own line.)
  int lost = 0;
  for (const auto& [kind, text] : entries) {
    lost += kind == EntryKind::kLost ? 1 : 0;
    for (const std::string& given : settings.watch.folders) {
      EXPECT_EQ(text.find(": " + given + ": "), std::string::npos) << text;
    }
  }
  EXPECT_EQ(lost, 3);
}

// A second service for a destination that one keeps, however it spells
// it, stops at once with a failure entry that names the first.
TEST(ServiceLoop, ASecondServiceForTheSameDestinationStopsAndNamesTheFirst) {
  TempDir dir;
  fs::create_directories(dir.File("in"));
  fs::create_directories(dir.File("out"));
  batch::WatchOptions settings;
  settings.conversion.destination = dir.File("out");
  settings.watch.folders = {dir.File("in")};
  settings.watch.interval = 20ms;
  settings.watch.settle = 0ms;
  settings.watch.notices = batch::NoticeUse::kNowhere;
  RecordedLog first_log;
  std::atomic<bool> stop{false};
  int first_status = -1;
  std::thread first([&] { first_status = batch::RunServiceLoop(settings, first_log, [&] { return stop.load(); }); });
  EXPECT_TRUE(first_log.WaitFor(EntryKind::kStarted, "corvane-convert "));
  // Running once the destination is kept: its first look is done.
  batch_test::Put(dir, "in/A.D/epatemp.txt", report_builder::TypicalReport(3));
  for (int i = 0; i < 1000 && !fs::exists(dir.File("out/A.txt")); ++i) std::this_thread::sleep_for(10ms);

  batch::WatchOptions second_settings = settings;
  second_settings.conversion.destination = dir.File("in/../out");
  RecordedLog second_log;
  // Not stopped from outside: it stops by itself.
  EXPECT_EQ(batch::RunServiceLoop(second_settings, second_log, [] { return false; }), 2);
  stop = true;
  first.join();
  EXPECT_EQ(first_status, 0);
  const auto entries = second_log.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, EntryKind::kStarted);
  EXPECT_EQ(entries[1].first, EntryKind::kFailure);
  EXPECT_EQ(entries[1].second.rfind("corvane-convert: " + dir.File("in/../out") +
                                        " is kept already by corvane-convert service run (process ",
                                    0),
            0u)
      << entries[1].second;
  EXPECT_EQ(entries[2], std::make_pair(EntryKind::kStopped, std::string("corvane-convert stopped")));
}

TEST(ServiceCommand, RefusesWhatItCannotDo) {
  TempDir dir;
  test_support::WriteBytes(dir.File("file"), "not a folder");
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
  std::vector<Case> cases = {
      {{}, "corvane-convert: service needs install, remove, start, stop, status or run"},
      {{"restart"}, "corvane-convert: unknown service command restart"},
      {{"run"}, "corvane-convert: missing --dest DIR"},
      {{"run", "--dest", "out"}, "corvane-convert: no folder given"},
      {{"run", "--dest", "out", "--interval", "0", "in"}, "corvane-convert: --interval 0 is out of range: from 0.05 to 3600 seconds"},
      {{"run", "--dest", "out", "--jobs", "2", "in"}, "corvane-convert: unknown option --jobs"},
  };
  if (batch::service_system::HasServiceManager()) {
    cases.push_back({{"status", "now"}, "corvane-convert: service status takes no arguments"});
    cases.push_back({{"install", "--dest", "out", "--account", "lab", "in"},
                     "corvane-convert: --account needs DOMAIN\\NAME (.\\NAME for an account of this PC), not lab"});
    cases.push_back({{"install", "--dest", "out", "--once", "in"}, "corvane-convert: unknown option --once"});
    // A destination that cannot be a folder, as data refuses it.
    cases.push_back({{"install", "--dest", dir.File("file"), "in"},
                     "corvane-convert: cannot write data files into " + dir.File("file") + ": not a folder"});
    cases.push_back({{"install", "--dest", dir.File("file/out"), "in"},
                     "corvane-convert: cannot write data files into " + dir.File("file/out") + ": " +
                         dir.File("file") + " is not a folder"});
  } else {
    for (const char* command : {"install", "remove", "start", "stop", "status"}) {
      cases.push_back({{command},
                       std::string("corvane-convert: service ") + command +
                           " is for Windows; on Linux, the systemd unit corvane-convert@.service runs the watch as a "
                           "service (see man corvane-convert)"});
    }
  }
  for (const Case& c : cases) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(batch::RunServiceCommand(c.args, in, out, err), 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(err.str().substr(0, err.str().find('\n')), c.first_line) << ::testing::PrintToString(c.args);
    EXPECT_EQ(out.str(), "");
  }

  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(batch::RunServiceCommand({"install", "--help"}, in, out, err), 0);
  EXPECT_EQ(batch::RunServiceCommand({"--help"}, in, out, err), 0);
  EXPECT_EQ(out.str().rfind("Usage: corvane-convert service install --dest DIR", 0), 0u);
}

}  // namespace
