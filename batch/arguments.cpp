/*
 * Walks the arguments once, left to right, and sorts them into flags, values and positional ones.
 * The first usage error or a request for help ends the walk, and what was gathered before stays in
 * the result. Callers therefore look at help and problem before they use the rest.
 */
#include "batch/arguments.h"

#include <algorithm>

namespace batch {

Arguments ParseArguments(const std::vector<std::string>& args, std::initializer_list<ValueOption> options,
                         std::initializer_list<std::string_view> flags) {
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      return parsed;
    }
    if (arg == "--") {
      parsed.positional.insert(parsed.positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // The empty argument and a lone "-" are positional too.
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.positional.push_back(arg);
      continue;
    }
    if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
      parsed.flags.insert(arg);
      continue;
    }
    const ValueOption* option = nullptr;
    std::string value;
    bool has_value = false;
    for (const ValueOption& candidate : options) {
      if (arg == candidate.name) {
        option = &candidate;
        has_value = i + 1 < args.size();
        // The next argument is taken whatever it looks like: "--dest --once" gives --dest the
        // value "--once". The index moves past it, while arg still refers to the name.
        if (has_value) value = args[++i];
      } else if (arg.size() > candidate.name.size() && arg.compare(0, candidate.name.size(), candidate.name) == 0 &&
                 arg[candidate.name.size()] == '=') {
        // The "=" must follow the name directly, so "--destination=x" does not match "--dest".
        option = &candidate;
        has_value = true;
        value = arg.substr(candidate.name.size() + 1);
      }
      if (option != nullptr) break;
    }
    if (option == nullptr) {
      parsed.problem = "unknown option " + arg;
      return parsed;
    }
    // An empty value counts as none: "--dest=" and a "--dest" at the end give the same problem.
    if (!has_value || value.empty()) {
      parsed.problem = std::string(option->name) + " needs " + std::string(option->what);
      return parsed;
    }
    // Two values for one: which was meant cannot be told.
    if (!parsed.values.emplace(std::string(option->name), std::move(value)).second) {
      parsed.problem = std::string(option->name) + " is given twice";
      return parsed;
    }
  }
  return parsed;
}

}  // namespace batch
