// How the command-line decoder speaks on standard error: every line starts with the program's
// name, and a usage error is one line and a pointer to the help.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tovrik {

inline constexpr std::string_view kDecodeName = "tovrik-decode";

// "tovrik-decode: no input file" then "Try 'tovrik-decode --help'."; returns the exit
// status of a usage error, 2.
inline int UsageError(std::FILE* err, std::string_view message) {
  std::fprintf(err, "%.*s: %.*s\nTry '%.*s --help'.\n", static_cast<int>(kDecodeName.size()),
               kDecodeName.data(), static_cast<int>(message.size()), message.data(),
               static_cast<int>(kDecodeName.size()), kDecodeName.data());
  return 2;
}

// The pointer to the help alone, after usage errors already said in lines of their own.
inline int TryHelp(std::FILE* err) {
  std::fprintf(err, "Try '%.*s --help'.\n", static_cast<int>(kDecodeName.size()),
               kDecodeName.data());
  return 2;
}

// "1 beacon", "12 beacons".
inline std::string Beacons(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " beacon" : " beacons");
}

}  // namespace tovrik
