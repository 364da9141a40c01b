// Reading the command line's options: "--flag VALUE" and "--flag=VALUE" alike.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovrik {

// Whether `arg` is `flag`, alone or with "=VALUE": "--since=2024-03-10" is "--since".
inline bool IsOption(const std::string& arg, std::string_view flag) {
  return arg == flag ||
         (arg.size() > flag.size() && arg.starts_with(flag) && arg[flag.size()] == '=');
}

// The value of the option at args[i] (IsOption of `flag`): the next argument, which `i` then
// names, or what follows "=". Nothing, with `error` set, when the next argument is missing.
inline std::optional<std::string> TakeValue(std::span<const std::string> args, std::size_t& i,
                                            std::string_view flag, std::string& error) {
  const std::string& arg = args[i];
  if (arg == flag) {
    if (++i == args.size()) {
      error = arg + " needs a value";
      return std::nullopt;
    }
    return args[i];
  }
  return arg.substr(flag.size() + 1);
}

}  // namespace tovrik
