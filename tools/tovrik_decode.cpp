// Entry point of the command-line decoder.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/pending_temporaries.h"
#include "decode_cli.h"
#include "stop_summary.h"

namespace {

// Ctrl+C or a termination request stops the decoder at once, whatever it waits for (a
// pipe nobody reads, a TNC): the temporary file of an export in progress goes, the earlier
// output stays, sharing says its counts (its spool keeps what waits), and the exit status
// is 128 + the signal's number (130, 143).
extern "C" void StopAtOnce(int signal) {
  tovrik::RemovePendingTemporaryFiles();
  tovrik::WriteStopSummary(2);  // the sharing counts, when sharing
  std::_Exit(128 + signal);
}

// A signal the shell had the program ignore (a background job) stays ignored.
void CatchUnlessIgnored(int signal) {
  if (std::signal(signal, StopAtOnce) == SIG_IGN) std::signal(signal, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "");
  const char* separator = std::localeconv()->decimal_point;
  CatchUnlessIgnored(SIGINT);
  CatchUnlessIgnored(SIGTERM);
  std::vector<std::string> args(argv + 1, argv + argc);
  return tovrik::RunDecode(args, stdout, stderr, separator != nullptr ? separator : ".");
}
