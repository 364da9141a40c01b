// The desktop program's command line: see decoder_args.h.
#include "app/decoder_args.h"

#include "base/version.h"

namespace tovrik {

DecoderArgs ReadDecoderArgs(std::span<const std::string> args) {
  DecoderArgs result;
  bool onlyFiles = false;
  for (const std::string& arg : args) {
    // Once "--" is seen, or for any argument shorter than two characters or not starting with '-',
    // the argument is a file; so "-" alone is a file.
    if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
      result.files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "-h" || arg == "--help") {
      result.action = DecoderArgs::Action::kHelp;
    } else if (arg == "--version") {
      // Help wins over version in either order, because version never overwrites kHelp.
      if (result.action != DecoderArgs::Action::kHelp)
        result.action = DecoderArgs::Action::kVersion;
    } else if (result.error.empty()) {
      result.error = "unknown option '" + arg + "'";
    }
  }
  // With help or version, an unknown option is forgotten: "--bogus --help" gives kHelp with no
  // error and no files.
  if (result.action == DecoderArgs::Action::kRun && !result.error.empty()) {
    result.action = DecoderArgs::Action::kUsageError;
    result.files.clear();
  }
  if (result.action == DecoderArgs::Action::kHelp ||
      result.action == DecoderArgs::Action::kVersion) {
    result.files.clear();
    result.error.clear();
  }
  return result;
}

std::string DecoderVersionText() { return "tovrik-decoder " + std::string(kProgramVersion) + "\n"; }

}  // namespace tovrik
