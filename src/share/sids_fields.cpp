// The fields of a SiDS request: see sids_fields.h.
#include "share/sids_fields.h"

#include <cmath>
#include <cstdio>

#include "base/ax25_address.h"
#include "base/hex_digits.h"
#include "base/utc_time.h"
#include "base/version.h"

namespace tovrik {
namespace {

std::string FormatDegrees(double degrees, char positive, char negative) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%.4f%c", std::fabs(degrees),
                              degrees < 0 ? negative : positive);
  return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

}  // namespace

std::optional<std::string> IsoTimestamp(std::string_view rxTime) {
  // The readers' form with its blank; a time before 1970 is no receive time.
  if (rxTime.size() > 10 && rxTime[10] != ' ') return std::nullopt;
  const std::optional<std::int64_t> seconds = ParseRxTime(rxTime);
  if (!seconds || *seconds < 0) return std::nullopt;
  return FormatIsoMilliseconds(*seconds * 1000);
}

std::string FormatLatitude(double degrees) { return FormatDegrees(degrees, 'N', 'S'); }
std::string FormatLongitude(double degrees) { return FormatDegrees(degrees, 'E', 'W'); }

std::string FrameHex(std::span<const std::uint8_t> frame) {
  std::string hex;
  hex.reserve(frame.size() * 2);
  for (std::uint8_t b : frame) hex.append(HexByte(b).data(), 2);
  return hex;
}

bool SourceIs(std::span<const std::uint8_t> frame, std::string_view satCallsign) noexcept {
  constexpr std::size_t kSource = 7;  // AX.25: the destination's address, then the source's
  if (frame.size() < kSource + kAx25AddressLength) return false;
  const auto sat = SplitSsid(satCallsign);
  if (!sat) return false;
  const Ax25Address source = ReadAx25Address(frame.subspan(kSource).first<kAx25AddressLength>());
  return Ax25AddressIs(source, sat->call, sat->ssid.value_or(0));
}

SidsFields MakeSidsFields(const ShareSettings& settings, std::span<const std::uint8_t> frame,
                          std::string_view isoTimestamp) {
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
                                       NotShared& why) {
  if (!SourceIs(frame, settings.satCallsign)) {
    why = NotShared::kOtherSource;
    return std::nullopt;
  }
  const auto timestamp = IsoTimestamp(rxTime);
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
    if (!body.empty()) body += '&';
    encode(body, name);
    body += '=';
    encode(body, value);
  }
  return body;
}

}  // namespace tovrik
