// The command line of one batch command: options that take a value, given
// as "--name VALUE" or "--name=VALUE", options that take none ("--once"),
// --help, and the other arguments in order ("--" ends the options).
#pragma once

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

struct ValueOption {
  std::string_view name;  // "--dest"
  std::string_view what;  // "a folder", for "--dest needs a folder"
};

struct Arguments {
  bool help = false;
  std::map<std::string, std::string, std::less<>> values;  // by option name
  std::set<std::string, std::less<>> flags;                 // the options without a value given
  std::vector<std::string> positional;
  std::string problem;  // a usage error; empty when the line is right
};

Arguments ParseArguments(const std::vector<std::string>& args, std::initializer_list<ValueOption> options,
                         std::initializer_list<std::string_view> flags = {});

}  // namespace batch
