// Entry point of the command-line decoder.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "decode_cli.h"

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "");
  const char* separator = std::localeconv()->decimal_point;
  std::vector<std::string> args(argv + 1, argv + argc);
  return tovrik::RunDecode(args, stdout, stderr, separator != nullptr ? separator : ".");
}
