// Runs the command-line decoder in the test's own process and collects what it printed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "decode_cli.h"

namespace tovrik::testing {

struct CliRun {
  int status;
  std::string out, err;
};

// Reads a temporary file from its start, then closes it.
inline std::string Drain(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

inline CliRun Decode(const std::vector<std::string>& args, std::string_view separator = ".") {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunDecode(args, out, err, separator);
  return {status, Drain(out), Drain(err)};
}

// The header line of the CSV export.
inline const std::string kCsvHeader =
    "time;Batt Voltage;Batt Current;3V3 Bus Current;5V Bus Current;COMM Temperature;"
    "EPS Temperature;Battery Temperature;\r\n";

}  // namespace tovrik::testing
