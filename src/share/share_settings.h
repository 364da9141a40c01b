// The settings of sharing beacons with a SiDS server: where to send them, the satellite, the
// station, and how they are read from "conf.ini" and command-line flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/conf.h"

namespace tovrik {

// SatNOGS DB's telemetry endpoint, the server used when none is set.
inline constexpr std::string_view kSatnogsTelemetryUrl = "https://db.satnogs.org/api/telemetry/";
inline constexpr int kDefaultShareTimeoutSeconds = 30;

struct ShareSettings {
  std::string url{kSatnogsTelemetryUrl};  // SIDS_URL, as written
  std::optional<std::uint32_t> norad;     // NORAD: the satellite's catalogue number
  std::string callsign;                   // CALLSIGN: the receiving station, upper case
  std::optional<double> latitude;         // LATITUDE: decimal degrees, north positive
  std::optional<double> longitude;        // LONGITUDE: decimal degrees, east positive
  std::string satCallsign;                // SAT_CALLSIGN: "CALL" or "CALL-SSID", upper case
  int timeoutSeconds = kDefaultShareTimeoutSeconds;  // SIDS_TIMEOUT: per request

  friend bool operator==(const ShareSettings&, const ShareSettings&) = default;
};

// The keys in "conf.ini", in the order the settings dialog writes them.
inline constexpr std::string_view kShareKeys[] = {
    "SIDS_URL", "NORAD", "CALLSIGN", "LATITUDE", "LONGITUDE", "SAT_CALLSIGN", "SIDS_TIMEOUT"};

// Sets the setting named by `key` (one of kShareKeys, any letter case) from `value`, which
// is trimmed of spaces and tabs first; an empty value unsets it (the URL and timeout return
// to their defaults). Returns an error naming the key and what is wrong with the value
// ("NORAD: '0' is not a catalogue number (1 to 999999999)"), or nothing; settings are
// unchanged on error. Keys that are not sharing keys are ignored.
std::optional<std::string> ApplyShareSetting(ShareSettings& settings, std::string_view key,
                                             std::string_view value);

// Applies the sharing keys of a "conf.ini"'s settings, in the order of kShareKeys. Every bad
// value gives one error, prefixed with the file it came from ("/etc/conf.ini: NORAD: ...").
void ApplyShareConf(const ConfValues& values, ShareSettings& settings,
                    std::vector<std::string>& errors);

// The sharing settings of the program's "conf.ini" files (ReadConf); the files that could
// not be read and the bad values are errors. The caller says the warnings.
ShareSettings ShareSettingsFromConf(const Conf& conf, std::vector<std::string>& errors);

// The value of a setting as "conf.ini" writes it; empty when unset or at its default.
std::string ShareSettingText(const ShareSettings& settings, std::string_view key);

// The keys that must still be set before sharing can start; empty when complete.
std::vector<std::string_view> MissingShareSettings(const ShareSettings& settings);

// The sharing keys as the user's "conf.ini" is to hold them for `settings`. A key that the
// file beside the program sets (`beside`) is written explicitly, even with its default or
// unset (the default URL, "SIDS_TIMEOUT=30", "NORAD="), so that the user's choice wins over
// that file; other keys at their default or unset lose their lines.
std::vector<ConfSetting> ShareConfSettings(const ShareSettings& settings,
                                           const ConfValues& beside = {});

// `text` (a "conf.ini") with the sharing keys set to `settings` (ShareConfSettings and
// UpdateConfText): the first line of each key gets the new value, later lines of it are
// dropped, keys not yet there are appended, and keys left to their default lose their lines.
// Every other line stays as it was, with the file's line ends.
std::string UpdateShareConf(std::string_view text, const ShareSettings& settings,
                            const ConfValues& beside = {});

// A station call sign: 3 to 12 letters, digits and "/", with at least one letter and one
// digit, optionally followed by "-" and an SSID of 0 to 15 ("DL1ABC", "dl1abc-7", "PA/DL1ABC").
// Returns it in upper case.
std::optional<std::string> ParseStationCallsign(std::string_view text);

// An AX.25 call sign: 1 to 6 letters and digits, optionally "-" and an SSID of 0 to 15.
// Returns it in upper case, without "-0".
std::optional<std::string> ParseAx25Callsign(std::string_view text);

}  // namespace tovrik
