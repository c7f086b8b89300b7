// CorvaneConvert: the desktop program, on the windowing backend this build
// links.
#include <optional>
#include <string>
#include <vector>

#include "common/files/stop_request.h"
#include "platform/desktop/desktop.h"
#include "shell/command_line.h"
#include "shell/program.h"

namespace {

constexpr const char* kTitle = "CorvaneConvert";

// The answer shown; 1 instead of 0 when it could not be.
int Show(const shell::CommandLineAnswer& answer) {
  const bool shown = platform::ShowCommandLineText(kTitle, answer.text, answer.exit_status != 0);
  return shown || answer.exit_status != 0 ? answer.exit_status : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string toolkit_options = platform::ToolkitOptionsHelp();
  // The help and the version need no display.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto asked = shell::InformationAsked(arguments, toolkit_options)) {
    return Show(*asked);
  }
  common::stop_request::EndAtOnce();
  const auto check = [&toolkit_options](const std::vector<std::string>& left) -> std::optional<int> {
    if (const auto wrong = shell::UsageError(left, toolkit_options)) return Show(*wrong);
    return std::nullopt;
  };
  return platform::RunDesktop(argc, argv, kTitle, shell::RunProgram, check);
}
