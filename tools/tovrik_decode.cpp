// Entry point of the command-line decoder.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "decode_cli.h"

namespace {

// Set by Ctrl+C or a termination request; ends a live session cleanly.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "");
  const char* separator = std::localeconv()->decimal_point;
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  std::vector<std::string> args(argv + 1, argv + argc);
  return tovrik::RunDecode(args, stdout, stderr, separator != nullptr ? separator : ".",
                           [] { return stopRequested != 0; });
}
