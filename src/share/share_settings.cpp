// Parsing and checking the sharing settings: see share_settings.h.
#include "share/share_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/ax25_address.h"
#include "base/host_port.h"
#include "base/trim.h"

namespace tovrik {
namespace {

constexpr std::uint32_t kMaxNorad = 999'999'999;
constexpr int kMaxTimeoutSeconds = 600;

// These helpers are ASCII only and ignore the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool SameKey(std::string_view a, std::string_view b) {
  // Only the left side is uppercased, so `b` must already be upper case: SameKey("norad", "NORAD")
  // is true, SameKey("NORAD", "norad") is false.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == y; });
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), Upper);
  return result;
}

// Digits only, without sign, at most `maxDigits` of them.
std::optional<std::uint64_t> ParseCount(std::string_view text, std::size_t maxDigits) {
  // The digit limit keeps the value far inside 64 bits, so the from_chars result needs no check.
  // Leading zeros pass: "007" gives 7.
  if (text.empty() || text.size() > maxDigits || !std::all_of(text.begin(), text.end(), IsDigit)) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A decimal number of degrees: an optional sign, digits, optionally "." and digits.
std::optional<double> ParseDegrees(std::string_view text) {
  // The sign is stripped before parsing and reapplied at the end: "-33.25" parses "33.25" and
  // returns -33.25.
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  const std::size_t dot = digits.find('.');
  const std::string_view whole = digits.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : digits.substr(dot + 1);
  const auto allDigits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), IsDigit);
  };
  // One to three whole digits are required: ".5" and "12." are refused, as is a fraction longer
  // than 15 digits.
  if (whole.empty() || whole.size() > 3 || !allDigits(whole) || !allDigits(fraction) ||
      (dot != std::string_view::npos && fraction.empty()) || fraction.size() > 15) {
    return std::nullopt;
  }
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole part is non-empty here, so text.front() exists.
  return text.front() == '-' ? -value : value;
}

bool IsHttpUrl(std::string_view url) {
  const auto hasScheme = [url](std::string_view scheme) {
    // The scheme match ignores case, and the URL must be longer than the scheme alone.
    return url.size() > scheme.size() && SameKey(url.substr(0, scheme.size()), UpperCase(scheme));
  };
  if (!hasScheme("http://") && !hasScheme("https://")) return false;
  const std::size_t hostStart = url.find("//") + 2;
  if (hostStart >= url.size() || url[hostStart] == '/') return false;
  // Spaces, control bytes, DEL and any non-ASCII byte anywhere in the URL refuse it.
  return std::none_of(url.begin(), url.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F;
  });
}

// Whether the port an http(s) URL names, if any, is one: "http://[::1]:8080/" has 8080,
// "http://host:99999/" none that exists.
bool UrlPortIsValid(std::string_view url) {
  // The authority ends at the first "/", "?" or "#"; user information is cut at the last "@".
  std::string_view authority = url.substr(url.find("//") + 2);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);  // user:password@
  }
  // In a bracketed IPv6 host only "]:" names a port: "[::1]" has colons but no port.
  const bool namesPort = authority.starts_with('[') ? authority.find("]:") != std::string_view::npos
                                                    : authority.find(':') != std::string_view::npos;
  return !namesPort || ParseHostPort(authority).has_value();
}

std::string Quoted(std::string_view value) { return "'" + std::string(value) + "'"; }

// The spelling from kShareKeys is returned, so later comparisons can use plain equality.
std::optional<std::string_view> ShareKeyOf(std::string_view key) {
  for (std::string_view known : kShareKeys) {
    if (SameKey(key, known)) return known;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ParseStationCallsign(std::string_view text) {
  const auto split = SplitSsid(text);
  if (!split) return std::nullopt;
  const std::string_view call = split->call;
  // The call must be 3 to 12 letters, digits or "/", neither starting nor ending with "/", with at
  // least one letter and one digit.
  const bool wellFormed =
      call.size() >= 3 && call.size() <= 12 && call.front() != '/' && call.back() != '/' &&
      std::all_of(call.begin(), call.end(),
                  [](char c) { return IsLetter(c) || IsDigit(c) || c == '/'; }) &&
      std::any_of(call.begin(), call.end(), IsLetter) &&
      std::any_of(call.begin(), call.end(), IsDigit);
  if (!wellFormed) return std::nullopt;
  // The whole text is returned upper-cased, SSID as written: "ab1cd-7" gives "AB1CD-7".
  return UpperCase(text);
}

std::optional<std::string> ParseAx25Callsign(std::string_view text) {
  const auto split = SplitSsid(text);
  if (!split) return std::nullopt;
  const std::string_view call = split->call;
  if (call.empty() || call.size() > kAx25CallLength ||
      !std::all_of(call.begin(), call.end(), [](char c) { return IsLetter(c) || IsDigit(c); })) {
    return std::nullopt;
  }
  std::string result = UpperCase(call);
  // An SSID of 0 is dropped: "ab1cd-0" gives "AB1CD", "ab1cd-5" gives "AB1CD-5".
  if (split->ssid.value_or(0) != 0) result += "-" + std::to_string(*split->ssid);
  return result;
}

std::optional<std::string> ApplyShareSetting(ShareSettings& settings, std::string_view key,
                                             std::string_view value) {
  const auto known = ShareKeyOf(key);
  // An unknown key is ignored without error.
  if (!known) return std::nullopt;
  value = Trim(value, kConfValueBlanks);
  const std::string name(*known);
  // An empty value resets the key: the default URL and timeout come back, the rest are cleared.
  const bool unset = value.empty();
  if (name == "SIDS_URL") {
    if (unset) {
      settings.url = kSatnogsTelemetryUrl;
    } else if (!IsHttpUrl(value)) {
      return name + ": " + Quoted(value) + " is not an http:// or https:// address";
    } else if (!UrlPortIsValid(value)) {
      return name + ": " + Quoted(value) + " names no port from 1 to 65535";
    } else {
      settings.url = value;
    }
  } else if (name == "NORAD") {
    const auto number = unset ? std::nullopt : ParseCount(value, 9);
    // Zero is refused as well as non-digits; on any error the old value is kept.
    if (!unset && (!number || *number == 0 || *number > kMaxNorad)) {
      return name + ": " + Quoted(value) + " is not a catalogue number (1 to 999999999)";
    }
    settings.norad = unset ? std::nullopt : std::optional(static_cast<std::uint32_t>(*number));
  } else if (name == "CALLSIGN") {
    const auto call = ParseStationCallsign(value);
    if (!unset && !call) return name + ": " + Quoted(value) + " is not a call sign";
    // Only an empty value reaches this line without a parsed call, so the call sign becomes "".
    settings.callsign = call.value_or("");
  } else if (name == "SAT_CALLSIGN") {
    const auto call = ParseAx25Callsign(value);
    if (!unset && !call) return name + ": " + Quoted(value) + " is not an AX.25 call sign";
    settings.satCallsign = call.value_or("");
  } else if (name == "LATITUDE" || name == "LONGITUDE") {
    // The limit also builds the message: "LATITUDE: '91' is not a number of degrees from -90 to
    // 90".
    const double limit = name == "LATITUDE" ? 90 : 180;
    const auto degrees = unset ? std::nullopt : ParseDegrees(value);
    if (!unset && (!degrees || std::fabs(*degrees) > limit)) {
      return name + ": " + Quoted(value) + " is not a number of degrees from " +
             std::to_string(static_cast<int>(-limit)) + " to " +
             std::to_string(static_cast<int>(limit));
    }
    (name == "LATITUDE" ? settings.latitude : settings.longitude) = degrees;
  } else if (name == "SIDS_TIMEOUT") {
    const auto seconds = unset ? std::nullopt : ParseCount(value, 3);
    if (!unset && (!seconds || *seconds == 0 || *seconds > kMaxTimeoutSeconds)) {
      return name + ": " + Quoted(value) + " is not a number of seconds from 1 to 600";
    }
    settings.timeoutSeconds =
        unset ? kDefaultShareTimeoutSeconds : static_cast<int>(seconds.value_or(0));
  }
  return std::nullopt;
}

void ApplyShareConf(const ConfValues& values, ShareSettings& settings,
                    std::vector<std::string>& errors) {
  // Keys are looked up in kShareKeys order, so errors come out in that order.
  for (std::string_view key : kShareKeys) {
    const auto found = values.find(key);
    if (found == values.end()) continue;
    const ConfValue& value = found->second;
    if (auto error = ApplyShareSetting(settings, key, value.text)) {
      // The value's origin, when known, prefixes the error.
      errors.push_back(value.origin.empty() ? *error : value.origin + ": " + *error);
    }
  }
}

ShareSettings ShareSettingsFromConf(const Conf& conf, std::vector<std::string>& errors) {
  // The conf's own parse errors come before the setting errors.
  errors.insert(errors.end(), conf.errors.begin(), conf.errors.end());
  ShareSettings settings;
  ApplyShareConf(conf.values, settings, errors);
  return settings;
}

std::string ShareSettingText(const ShareSettings& settings, std::string_view key) {
  const auto degrees = [](const std::optional<double>& value) {
    if (!value) return std::string();
    char buffer[32];
    // Six decimals are printed and trailing zeros trimmed: 12.5 gives "12.500000", then "12.5"; 45
    // gives "45." and then "45".
    const int n = std::snprintf(buffer, sizeof buffer, "%.6f", *value);  // C locale: "."
    std::string text(buffer, static_cast<std::size_t>(std::max(n, 0)));
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
  };
  // A default URL or timeout gives empty text, so the key is written without a value.
  if (key == "SIDS_URL") return settings.url == kSatnogsTelemetryUrl ? "" : settings.url;
  if (key == "NORAD") return settings.norad ? std::to_string(*settings.norad) : "";
  if (key == "CALLSIGN") return settings.callsign;
  if (key == "LATITUDE") return degrees(settings.latitude);
  if (key == "LONGITUDE") return degrees(settings.longitude);
  if (key == "SAT_CALLSIGN") return settings.satCallsign;
  if (key == "SIDS_TIMEOUT") {
    return settings.timeoutSeconds == kDefaultShareTimeoutSeconds
               ? ""
               : std::to_string(settings.timeoutSeconds);
  }
  return {};
}

// The URL and the timeout always have a value, so they are never listed as missing.
std::vector<std::string_view> MissingShareSettings(const ShareSettings& settings) {
  std::vector<std::string_view> missing;
  if (!settings.norad) missing.push_back("NORAD");
  if (settings.callsign.empty()) missing.push_back("CALLSIGN");
  if (!settings.latitude) missing.push_back("LATITUDE");
  if (!settings.longitude) missing.push_back("LONGITUDE");
  if (settings.satCallsign.empty()) missing.push_back("SAT_CALLSIGN");
  return missing;
}

std::vector<ConfSetting> ShareConfSettings(const ShareSettings& settings,
                                           const ConfValues& beside) {
  std::vector<ConfSetting> written;
  for (std::string_view key : kShareKeys) {
    std::string value = ShareSettingText(settings, key);
    // When the file beside the program sets a key, the user's file writes it too, defaults
    // included, with the real URL and timeout.
    if (beside.contains(key)) {
      // Stated, so that the file beside the program does not decide it.
      if (key == "SIDS_URL") value = settings.url;
      if (key == "SIDS_TIMEOUT") value = std::to_string(settings.timeoutSeconds);
      written.push_back({key, std::move(value)});
    } else {
      // An empty value becomes nullopt for UpdateConfText.
      written.push_back({key, value.empty() ? std::nullopt : std::optional(std::move(value))});
    }
  }
  return written;
}

std::string UpdateShareConf(std::string_view text, const ShareSettings& settings,
                            const ConfValues& beside) {
  return UpdateConfText(text, ShareConfSettings(settings, beside));
}

}  // namespace tovrik
