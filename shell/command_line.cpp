/*
 * Decides whether the command line is answered with a text instead of the windows.
 * InformationAsked looks for a help or version request, UsageError for the first option left over;
 * nullopt from both lets the program start. InformationAsked has to come first, since UsageError
 * takes --help for an unknown option like any other.
 */
#include "shell/command_line.h"

#ifndef CORVANE_VERSION
// Used when the build defines no version. It has to be a string literal, as it is joined to its
// neighbours at compile time.
#define CORVANE_VERSION "0.0.0"
#endif

namespace shell {

namespace {

constexpr int kExitUsage = 2;

std::string Help(const std::string& toolkit_options) {
  return "Usage: CorvaneConvert [--help | --version]\n"
         "\n"
         "Opens the main menu, from which reports (epatemp.txt) are converted into\n"
         "data files for Corvane4. Other arguments, such as a file dropped onto the\n"
         "program, are ignored. The batch command corvane-convert converts whole\n"
         "folders and method libraries from the command line.\n"
         "\n"
         "Options:\n"
         "  --help       show this help\n"
         "  --version    show the version\n" +
         toolkit_options;
}

// An empty argument and a lone "-" are no options; "-x" and "--x" are. The size test also keeps
// front() from an empty string.
bool IsOption(const std::string& argument) { return argument.size() > 1 && argument.front() == '-'; }

}  // namespace

std::optional<CommandLineAnswer> InformationAsked(const std::vector<std::string>& arguments,
                                                  const std::string& toolkit_options) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return CommandLineAnswer{Help(toolkit_options), 0};
    if (argument == "--version") return CommandLineAnswer{"CorvaneConvert " CORVANE_VERSION "\n", 0};
  }
  return std::nullopt;
}

std::optional<CommandLineAnswer> UsageError(const std::vector<std::string>& arguments,
                                            const std::string& toolkit_options) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (IsOption(argument)) {
      return CommandLineAnswer{"CorvaneConvert: unknown option " + argument + "\n\n" + Help(toolkit_options),
                               kExitUsage};
    }
  }
  return std::nullopt;
}

}  // namespace shell
