// The desktop program's own command line: --help and --version, and a usage
// error for any other option. The toolkit's own options are the toolkit's;
// arguments that are not options (a file dropped onto the program's icon)
// are ignored.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace shell {

// What the command line asks for instead of the windows: a text to show and
// the exit status to end with.
struct CommandLineAnswer {
  std::string text;
  int exit_status = 0;
};

// --help (-h) or --version, wherever it stands before "--", since the
// toolkit's options may still be among `arguments` (those after the
// program's name). `toolkit_options` is the help's line on them, if any.
std::optional<CommandLineAnswer> InformationAsked(const std::vector<std::string>& arguments,
                                                  const std::string& toolkit_options);

// Once the toolkit has taken its own options out: the first option left
// before "--", as a usage error with the help.
std::optional<CommandLineAnswer> UsageError(const std::vector<std::string>& arguments,
                                            const std::string& toolkit_options);

}  // namespace shell
