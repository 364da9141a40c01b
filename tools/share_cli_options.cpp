// The sharing options of the command-line decoder: see share_cli.h.
#include <string_view>
#include <utility>

#include "cli_args.h"
#include "share_cli.h"

namespace tovrik {
namespace {

struct FlagKey {
  std::string_view flag;
  std::string_view key;
};

// Each flag maps to its conf.ini key, so a flag's value and a conf.ini line go through the same
// ApplyShareSetting checks.
constexpr FlagKey kSettingFlags[] = {
    {"--sids-url", "SIDS_URL"},
    {"--norad", "NORAD"},
    {"--callsign", "CALLSIGN"},
    {"--lat", "LATITUDE"},
    {"--lon", "LONGITUDE"},
    {"--sat-callsign", "SAT_CALLSIGN"},
    {"--sids-timeout", "SIDS_TIMEOUT"},
};

}  // namespace

OptionTaken TakeShareOption(std::span<const std::string> args, std::size_t& i,
                            ShareCliOptions& options, std::string& error) {
  const std::string& arg = args[i];
  if (arg == "--share") {
    options.share = true;
    return OptionTaken::kYes;
  }
  if (arg == "--dry-run") {
    options.dryRun = true;
    return OptionTaken::kYes;
  }
  if (arg == "--waiting") {
    options.listWaiting = true;
    return OptionTaken::kYes;
  }
  // These two store their value as given. When the value is missing, the optional is left empty
  // and kError is returned with the error set by TakeValue.
  for (const auto& [flag, target] : {std::pair<std::string_view, std::optional<std::string>*>{
                                         "--discard-waiting", &options.discardWaiting},
                                     std::pair<std::string_view, std::optional<std::string>*>{
                                         "--send-waiting-to", &options.sendWaitingTo}}) {
    if (!IsOption(arg, flag)) continue;
    *target = TakeValue(args, i, flag, error);
    return *target ? OptionTaken::kYes : OptionTaken::kError;
  }
  for (const FlagKey& flag : kSettingFlags) {
    if (!IsOption(arg, flag.flag)) continue;
    const std::optional<std::string> value = TakeValue(args, i, flag.flag, error);
    if (!value) return OptionTaken::kError;
    // Values are only collected here and checked later in ResolveSettings, in the order given. A
    // flag given twice is kept twice, and the later one is applied last.
    options.flags.emplace_back(flag.key, *value);
    return OptionTaken::kYes;
  }
  return OptionTaken::kNo;
}

}  // namespace tovrik
