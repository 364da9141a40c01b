// The desktop program's command line: its help and version, which answer without a display,
// and the files to open. Qt's own options (-platform, -style...) are taken out by the
// application object before the files are read.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik {

inline constexpr std::string_view kDecoderUsage =
    "usage: tovrik-decoder [FILE]...\n"
    "       tovrik-decoder --help | --version\n"
    "\n"
    "Shows the TOVRIK beacons of KISS logs and SatNOGS CSV exports in a window: browse\n"
    "them, plot a channel, write a CSV file, a report and a screenshot, decode live from a\n"
    "TNC and share the beacons with SatNOGS.\n"
    "The FILEs are one load: \".csv\" files are read as SatNOGS exports, the others as KISS\n"
    "logs, the KISS logs first.\n"
    "\n"
    "  -h, --help         show this help\n"
    "  --version          show the program's version\n"
    "  --                 the arguments after it are files, even those starting with \"-\"\n"
    "\n"
    "Qt's own options, such as -platform offscreen, are taken as well.\n";

struct DecoderArgs {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::vector<std::string> files;  // for kRun, in the order given
  std::string error;               // for kUsageError: "unknown option '--bogus'"
};

// Reads `args` (without the program's name). --help or --version anywhere before "--" wins
// over everything else, so that they answer even beside an option only Qt knows; any other
// argument starting with "-" (but "-" itself) is a usage error.
DecoderArgs ReadDecoderArgs(std::span<const std::string> args);

// "tovrik-decoder 0.2\n".
std::string DecoderVersionText();

}  // namespace tovrik
