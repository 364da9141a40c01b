// The fields of a SiDS request: see sids_fields.h.
#include "share/sids_fields.h"

#include <cmath>
#include <cstdio>

#ifndef TOVRIK_VERSION
#error "the build defines TOVRIK_VERSION"
#endif

namespace tovrik {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string FormatDegrees(double degrees, char positive, char negative) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%.4f%c", std::fabs(degrees),
                              degrees < 0 ? negative : positive);
  return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

}  // namespace

std::string_view ProgramVersion() { return TOVRIK_VERSION; }

std::optional<std::string> IsoTimestamp(std::string_view rxTime) {
  // "YYYY-MM-DD HH:MM:SS"
  if (rxTime.size() != 19 || rxTime[4] != '-' || rxTime[7] != '-' || rxTime[10] != ' ' ||
      rxTime[13] != ':' || rxTime[16] != ':') {
    return std::nullopt;
  }
  const auto year = Digits(rxTime, 0, 4), month = Digits(rxTime, 5, 2), day = Digits(rxTime, 8, 2),
             hour = Digits(rxTime, 11, 2), minute = Digits(rxTime, 14, 2),
             second = Digits(rxTime, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*year < 1970 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) ||
      *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  char iso[32];
  const int n = std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", *year, *month,
                              *day, *hour, *minute, *second);
  return std::string(iso, static_cast<std::size_t>(n > 0 ? n : 0));
}

std::string FormatLatitude(double degrees) { return FormatDegrees(degrees, 'N', 'S'); }
std::string FormatLongitude(double degrees) { return FormatDegrees(degrees, 'E', 'W'); }

std::string FrameHex(std::span<const std::uint8_t> frame) {
  std::string hex;
  hex.reserve(frame.size() * 2);
  for (std::uint8_t b : frame) {
    hex += kHexDigits[b >> 4];
    hex += kHexDigits[b & 15];
  }
  return hex;
}

bool SourceIs(std::span<const std::uint8_t> frame, std::string_view satCallsign) noexcept {
  constexpr std::size_t kSource = 7, kSsid = 13;  // AX.25: source call sign, then its SSID
  if (frame.size() <= kSsid) return false;
  std::string_view call = satCallsign;
  int ssid = 0;
  if (const std::size_t dash = call.find('-'); dash != std::string_view::npos) {
    for (char c : call.substr(dash + 1)) {
      if (c < '0' || c > '9') return false;
      ssid = ssid * 10 + (c - '0');
    }
    call = call.substr(0, dash);
  }
  if (call.size() > 6) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    const char c = static_cast<char>(frame[kSource + i] >> 1);  // shifted left by one
    if (c != (i < call.size() ? call[i] : ' ')) return false;   // padded with spaces
  }
  return ((frame[kSsid] >> 1) & 0x0F) == ssid;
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
      {"version", std::string(ProgramVersion())},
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
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 15];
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
