// corvane-week: a lab's week of `corvane-convert watch`, compressed into
// minutes and judged against `data` over the tree it leaves.
//
//   corvane-week --program CORVANE-CONVERT [--seed N] [--seconds N] [--poll]
//                [--archive N] [--patience N] [--work DIR] [--small-fs DIR]
//                [--keep] [--plan]
//
// The events follow from the seed alone (printed at the start, with the
// command that runs the same week again); the timing of course varies.
// --plan prints the events without carrying them out.
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include "tests/week/files.h"
#include "tests/week/plan.h"
#include "tests/week/week_run.h"

namespace {

// A wrong command line prints this on standard error and exits with 2.
constexpr const char* kUsage =
    "usage: corvane-week --program CORVANE-CONVERT [--seed N] [--seconds N] [--poll] [--archive N]\n"
    "                    [--patience N] [--work DIR] [--small-fs DIR] [--keep] [--plan]\n";

// The arguments as UTF-8, on Windows too.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) {
    // With -1 as the source length the terminator is converted too, so size counts it: "--poll"
    // gives 7 for a string of 6 bytes. A conversion that fails gives 0, and the argument becomes
    // an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    // Writes size bytes, the last of them a zero where the string keeps its own terminator, so the
    // length of arg stays right.
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
    args.push_back(arg);
  }
  // CommandLineToArgvW returns the array and its strings as one block, so this one call frees
  // both.
  LocalFree(wide);
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

// Digits alone pass, so signs and spaces that std::stoull would take are refused. The limit of 19
// digits keeps it from throwing: 9999999999999999999 still fits in 64 bits, while 20 digits might
// not. On failure value keeps what it held.
bool Number(const std::string& text, std::uint64_t& value) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoull(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  week::RunSettings settings;
  settings.seed = std::random_device()() % 1000000000u;
  std::uint64_t seconds = 60;
  std::uint64_t patience = 1;
  std::uint64_t archive = 0;
#ifdef _WIN32
  patience = 2;
#endif
  bool plan_only = false;
  std::string program;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // arg stays bound to the option while ++i moves on to its value, so a missing or unusable
    // value is reported under the option's own name.
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--poll") {
      settings.polled = true;
    } else if (arg == "--keep") {
      settings.keep = true;
    } else if (arg == "--plan") {
      plan_only = true;
    } else if (arg == "--program" && has_value) {
      program = args[++i];
    } else if (arg == "--work" && has_value) {
      settings.work = week::files::PathOf(args[++i]);
    } else if (arg == "--small-fs" && has_value) {
      settings.small_fs = week::files::PathOf(args[++i]);
    } else if (!(arg == "--seed" && has_value && Number(args[++i], settings.seed)) &&
               !(arg == "--seconds" && has_value && Number(args[++i], seconds)) &&
               !(arg == "--patience" && has_value && Number(args[++i], patience)) &&
               !(arg == "--archive" && has_value && Number(args[++i], archive))) {
      std::cerr << "corvane-week: " << arg << "?\n" << kUsage;
      return 2;
    }
  }
  // A plan alone needs no program. The upper bounds also keep the casts below in range: 86400
  // seconds become 86400000 ms.
  if ((program.empty() && !plan_only) || seconds == 0 || seconds > 86400 || patience == 0 || patience > 100 ||
      archive > 20000) {
    std::cerr << kUsage;
    return 2;
  }
  settings.program = week::files::PathOf(program);
  settings.length_ms = static_cast<long long>(seconds) * 1000;
  settings.patience = static_cast<int>(patience);
  settings.archive = static_cast<int>(archive);
  // Built from the values in use, so a seed drawn here or a patience left at its default is
  // spelled out as well. --work and --keep are not part of it.
  settings.replay = "corvane-week --program " + program + " --seed " + std::to_string(settings.seed) + " --seconds " +
                    std::to_string(seconds) + (settings.polled ? " --poll" : "") + " --patience " +
                    std::to_string(patience) + (archive > 0 ? " --archive " + std::to_string(archive) : "") +
                    (settings.small_fs.empty() ? "" : " --small-fs " + week::files::TextOf(settings.small_fs));
  if (plan_only) {
    // Filled by position, so the order must stay that of the members of PlanSettings.
    week::Planner planner({settings.seed, settings.length_ms, settings.settle_ms, settings.archive});
    std::cout << "jobs " << planner.Jobs() << "\n";
    while (const auto step = planner.Next()) std::cout << week::Describe(*step) << "\n";
    return 0;
  }
  return week::RunWeek(settings);
}
