// The options each command's parser takes, against every place that lists
// them: the command's --help (its usage lines and its options), the
// program's --help, the manual page (its synopsis and the commands named
// beside each option) and the guides in docs/.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Named, as the unity build puts this file beside the other command line tests.
namespace synopsis_test {

using Options = std::set<std::string>;

const std::string kCli = CORVANE_CLI_PATH;
const std::string kSource = CORVANE_SOURCE_DIR;

// Standard error and output of the program run with `args` (no quotes in
// them), and nothing from standard input.
std::string Output(const std::string& args) {
  std::FILE* pipe = popen(("\"" + kCli + "\" " + args + " 2>&1 </dev/null").c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::string ReadText(const std::string& relative) {
  std::ifstream file(kSource + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every "--name" in the text, but --help, which every command takes.
Options OptionsIn(const std::string& text) {
  static const std::regex option("--[a-z]+");
  Options found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    if (it->str() != "--help") found.insert(it->str());
  }
  return found;
}

// The lines of `text` from the one that begins with `start` (after spaces)
// up to, not including, the next that `ends` matches.
std::string Block(const std::string& text, const std::string& start, const std::regex& ends) {
  std::istringstream lines(text);
  std::string block;
  bool in = false;
  for (std::string line; std::getline(lines, line);) {
    const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (in && std::regex_search(line, ends)) break;
    if (!in && trimmed.rfind(start, 0) == 0) in = true;
    if (in) block += line + '\n';
  }
  return block;
}

// The man page's escapes of '-' undone.
std::string Unescaped(std::string text) {
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
  return text;
}

struct Command {
  std::string name;  // as typed after corvane-convert
  std::string help;  // what --help gives after it
  bool probed;       // whether its parser can be asked here
};

const std::vector<Command>& Commands() {
  // service install answers only where there is a service manager, before
  // it reads its options.
  static const std::vector<Command> commands = {
      {"data", "data", true},
      {"watch", "watch", true},
      {"library", "library", true},
      {"service run", "service", true},
      {"service install", "service", false},
  };
  return commands;
}

// Every option any text of the program names.
Options EveryOption() {
  Options every = OptionsIn(Output("--help") + Unescaped(ReadText("packaging/linux/corvane-convert.1")));
  for (const Command& command : Commands()) {
    const Options more = OptionsIn(Output(command.help + " --help"));
    every.insert(more.begin(), more.end());
  }
  every.erase("--version");
  return every;
}

// The options the parser of `command` takes: those it does not call unknown.
Options Taken(const std::string& command, const Options& every) {
  Options taken;
  for (const std::string& option : every) {
    if (Output(command + " " + option).find("unknown option " + option) == std::string::npos) taken.insert(option);
  }
  return taken;
}

const std::regex kNextCommandLine("^ *(Usage: )?corvane-convert |^$");

// The options in the first column of the lines under "Options:".
Options OptionsListed(const std::string& help) {
  std::istringstream lines(help.substr(std::min(help.find("\nOptions:\n"), help.size())));
  Options listed;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  --", 0) != 0) continue;
    const Options here = OptionsIn(line.substr(0, line.find("  ", 2)));
    listed.insert(here.begin(), here.end());
  }
  return listed;
}

// Without spaces and quotes: "data, watch" for .RB ( data ", " watch ).
std::string Squeezed(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '"'; });
  return text;
}

TEST(Synopsis, EveryListOfOptionsIsWhatTheParserTakes) {
  const Options every = EveryOption();
  const std::string program_help = Output("--help");
  const std::string manual = Unescaped(ReadText("packaging/linux/corvane-convert.1"));
  const std::string manual_synopsis = Block(manual, ".SH SYNOPSIS", std::regex("^\\.SH DESCRIPTION"));
  const std::string guides = ReadText("docs/batch.md") + ReadText("docs/watch.md");
  std::map<std::string, Options> taken_by;
  std::map<std::string, Options> taken_by_help;
  for (const Command& command : Commands()) {
    const std::string help = Output(command.help + " --help");
    const Options usage = OptionsIn(Block(help, "Usage: corvane-convert " + command.name + " ", kNextCommandLine) +
                                    Block(help, "corvane-convert " + command.name + " ", kNextCommandLine));
    const Options taken = command.probed ? Taken(command.name, every) : usage;
    taken_by[command.name] = taken;
    taken_by_help[command.help].insert(taken.begin(), taken.end());
    EXPECT_FALSE(taken.empty()) << command.name;
    EXPECT_EQ(usage, taken) << command.name << " --help, usage:\n" << help;
    // The program's help: the command's lines up to its description or the
    // next command.
    const std::string listed = Block(program_help, command.name + " ", std::regex("^ {10,}[a-z]|^  [a-z]+ [a-z]"));
    EXPECT_EQ(OptionsIn(listed), taken) << "corvane-convert --help for " << command.name << ":\n" << program_help;
    // The manual's synopsis enumerates the commands of Linux; install, for
    // Windows, points to its --help.
    const std::string synopsis = Block(manual_synopsis, ".B corvane-convert " + command.name, std::regex("^\\.br"));
    if (command.name == "service install") {
      EXPECT_NE(synopsis.find(".B corvane-convert service install\n\\&...\n"), std::string::npos) << synopsis;
    } else {
      EXPECT_EQ(OptionsIn(synopsis), taken) << "the manual's synopsis of " << command.name << ":\n" << synopsis;
    }
    // A guide's synopsis, in back quotes: `data --dest DIR [--jobs N] ...`.
    const std::regex quoted("`" + command.name + " ([^`]*)`");
    bool found = false;
    for (auto it = std::sregex_iterator(guides.begin(), guides.end(), quoted); it != std::sregex_iterator(); ++it) {
      if ((*it)[1].str().find('[') == std::string::npos) continue;
      found = true;
      EXPECT_EQ(OptionsIn((*it)[1].str()), taken) << "docs: " << it->str();
    }
    EXPECT_TRUE(found) << "no synopsis of " << command.name << " in docs/";
  }
  // Each command's help explains every option its commands take, and no other.
  for (const auto& [help, taken] : taken_by_help) {
    EXPECT_EQ(OptionsListed(Output(help + " --help")), taken) << help << " --help, options";
  }

  // The manual's options: each names the commands that take it.
  const std::string options = Block(manual, ".SH OPTIONS", std::regex("^\\.SH DIAGNOSTICS"));
  const std::regex heading("\n\\.TP\n\\.BI? (--[a-z]+)[^\n]*\n(\\.RB \\(([^)]*)\\))?");
  for (auto it = std::sregex_iterator(options.begin(), options.end(), heading); it != std::sregex_iterator(); ++it) {
    const std::string option = (*it)[1].str();
    if (option == "--help" || option == "--version") continue;
    std::string expected;
    for (const char* command : {"data", "watch", "service", "library"}) {
      bool takes = false;
      for (const auto& [name, taken] : taken_by) takes |= name.rfind(command, 0) == 0 && taken.count(option) != 0;
      if (takes) expected += (expected.empty() ? "" : ",") + std::string(command);
    }
    EXPECT_EQ(Squeezed((*it)[3].str()), expected) << "the manual's commands for " << option;
  }
}

}  // namespace synopsis_test
