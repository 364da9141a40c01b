// The fields of a SiDS request: see sids_fields.h.
#include "share/sids_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/ax25_address.h"
#include "base/hex_digits.h"
#include "base/utc_time.h"
#include "base/version.h"

namespace tovrik {
namespace {

// The absolute value is printed with four decimals, and the sign picks the letter: -33.9 gives
// "33.9000S". A negative zero is not below 0, so it gives "0.0000N".
std::string FormatDegrees(double degrees, char positive, char negative) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%.4f%c", std::fabs(degrees),
                              degrees < 0 ? negative : positive);
  return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

}  // namespace

std::optional<std::string> IsoTimestamp(std::string_view rxTime,
                                        std::optional<std::uint16_t> millis) {
  // The readers' form with its blank; a time before 1970 is no receive time.
  if (rxTime.size() > 10 && rxTime[10] != ' ') return std::nullopt;
  const std::optional<std::int64_t> seconds = ParseRxTime(rxTime);
  if (!seconds || *seconds < 0) return std::nullopt;
  // Milliseconds of 1000 or more become 0 rather than carrying into the seconds: ("2018-12-22
  // 20:15:33", 1500) gives ".000Z".
  const std::int64_t fraction = millis && *millis < 1000 ? *millis : 0;
  // The formatter gets one count in milliseconds: the seconds times 1000 plus the fraction.
  return FormatIsoMilliseconds(*seconds * 1000 + fraction);
}

std::string FormatLatitude(double degrees) { return FormatDegrees(degrees, 'N', 'S'); }
std::string FormatLongitude(double degrees) { return FormatDegrees(degrees, 'E', 'W'); }

// Two hex digits per byte, so the size is reserved once: {0x86, 0xA2} gives "86A2".
std::string FrameHex(std::span<const std::uint8_t> frame) {
  std::string hex;
  hex.reserve(frame.size() * 2);
  for (std::uint8_t b : frame) hex.append(HexByte(b).data(), 2);
  return hex;
}

bool SourceIs(std::span<const std::uint8_t> frame, std::string_view satCallsign) noexcept {
  constexpr std::size_t kSource = 7;  // AX.25: the destination's address, then the source's
  // A frame too short to hold the source address after the 7-byte destination is never the
  // satellite's.
  if (frame.size() < kSource + kAx25AddressLength) return false;
  const auto sat = SplitSsid(satCallsign);
  // A satellite call sign that SplitSsid cannot split matches no frame, so nothing is shared.
  if (!sat) return false;
  const Ax25Address source = ReadAx25Address(frame.subspan(kSource).first<kAx25AddressLength>());
  // A missing SSID is compared as 0, so "SAT1" and a source of SAT1-0 match.
  return Ax25AddressIs(source, sat->call, sat->ssid.value_or(0));
}

SidsFields MakeSidsFields(const ShareSettings& settings, std::span<const std::uint8_t> frame,
                          std::string_view isoTimestamp) {
  // Unset NORAD and coordinates fall back to 0 here ("0", "0.0000E"), which is why the settings
  // must be complete first.
  return {
      {"noradID", std::to_string(settings.norad.value_or(0))},
      {"source", settings.callsign},
      {"timestamp", std::string(isoTimestamp)},
      {"frame", FrameHex(frame)},
      {"locator", "longLat"},
      {"longitude", FormatLongitude(settings.longitude.value_or(0))},
      {"latitude", FormatLatitude(settings.latitude.value_or(0))},
      {"version", std::string(kProgramVersion)},
  };
}

std::optional<SidsFields> BeaconFields(const ShareSettings& settings,
                                       std::span<const std::uint8_t> frame, std::string_view rxTime,
                                       std::optional<std::uint16_t> rxMillis, NotShared& why) {
  // The source is checked before the time; `why` is written only when nothing is returned.
  if (!SourceIs(frame, settings.satCallsign)) {
    why = NotShared::kOtherSource;
    return std::nullopt;
  }
  const auto timestamp = IsoTimestamp(rxTime, rxMillis);
  if (!timestamp) {
    why = NotShared::kNoReceiveTime;
    return std::nullopt;
  }
  return MakeSidsFields(settings, frame, *timestamp);
}

std::string FormEncode(const SidsFields& fields) {
  const auto encode = [](std::string& out, std::string_view text) {
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      // Only the unreserved characters stay. Every other byte is %XX in upper-case hex, so the
      // timestamp "20:15:33" is sent as "20%3A15%3A33".
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '.' || c == '_' || c == '~') {
        out += ch;
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out.append(HexByte(c).data(), 2);
      }
    }
  };
  std::string body;
  for (const auto& [name, value] : fields) {
    // "&" goes only between pairs, never at the start or the end.
    if (!body.empty()) body += '&';
    encode(body, name);
    body += '=';
    encode(body, value);
  }
  return body;
}

std::string FormField(std::string_view body, std::string_view name) {
  while (!body.empty()) {
    const std::string_view pair = body.substr(0, body.find('&'));
    // The last pair has no "&" after it; find gives npos, the pair is the rest of the body, and
    // min keeps the removal within bounds.
    body.remove_prefix(std::min(body.size(), pair.size() + 1));
    const std::size_t equals = pair.find('=');
    // Names are compared as written, not decoded, and the first match wins. A pair without "=" is
    // all name and has an empty value.
    if (pair.substr(0, equals) != name) continue;
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    std::string decoded;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '+') {
        decoded += ' ';
      } else if (value[i] == '%' && i + 2 < value.size() && HexDigitValue(value[i + 1]) >= 0 &&
                 HexDigitValue(value[i + 2]) >= 0) {
        decoded +=
            static_cast<char>(HexDigitValue(value[i + 1]) * 16 + HexDigitValue(value[i + 2]));
        i += 2;
      } else {
        decoded += value[i];
      }
    }
    return decoded;
  }
  // A missing field and an empty one both give an empty text.
  return {};
}

std::string SidsPostUrl(std::string_view url, std::string_view body) {
  // The fragment is cut first, so a "?" inside it does not count as a query.
  url = url.substr(0, url.find('#'));
  std::string address(url);
  if (url.find('?') == std::string_view::npos) {
    address += '?';
  } else if (!url.ends_with('?') && !url.ends_with('&')) {
    address += '&';
  }
  return address + std::string(body);
}

}  // namespace tovrik
