// The fields of one SiDS request (a received frame shared with a telemetry server) and
// their form encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "share/share_settings.h"

namespace tovrik {

// A receive time "YYYY-MM-DD HH:MM:SS" (UTC, a real calendar time) and its milliseconds,
// where its source had them, as ISO 8601 with milliseconds and "Z":
// ("2018-12-22 20:15:33", 250) -> "2018-12-22T20:15:33.250Z", without milliseconds ".000Z".
// Nothing for any other text.
std::optional<std::string> IsoTimestamp(std::string_view rxTime,
                                        std::optional<std::uint16_t> millis = std::nullopt);

// A latitude as SiDS writes it, four decimals and the hemisphere: 48.1372 -> "48.1372N",
// -33.9 -> "33.9000S". Longitudes likewise with E and W.
std::string FormatLatitude(double degrees);
std::string FormatLongitude(double degrees);

// The frame's bytes as upper-case hex.
std::string FrameHex(std::span<const std::uint8_t> frame);

// True when the AX.25 source address of `frame` (offsets 7..13) is `satCallsign`, as
// ParseAx25Callsign gives it: "SAT1" is SAT1 with SSID 0, "SAT1-5" with SSID 5.
bool SourceIs(std::span<const std::uint8_t> frame, std::string_view satCallsign) noexcept;

// The request's fields in the order they are sent: noradID, source, timestamp, frame,
// locator, longitude, latitude, version. `settings` must be complete.
using SidsFields = std::vector<std::pair<std::string, std::string>>;
SidsFields MakeSidsFields(const ShareSettings& settings, std::span<const std::uint8_t> frame,
                          std::string_view isoTimestamp);

// Why a beacon is not shared.
enum class NotShared { kOtherSource, kNoReceiveTime };

// The request for a received beacon (`frame`: its 46 bytes; `rxTime`: "YYYY-MM-DD HH:MM:SS"
// UTC, with its milliseconds where known), or nothing, with the reason in `why`, when its
// source is not the satellite's or its receive time is no calendar time.
std::optional<SidsFields> BeaconFields(const ShareSettings& settings,
                                       std::span<const std::uint8_t> frame, std::string_view rxTime,
                                       std::optional<std::uint16_t> rxMillis, NotShared& why);

// application/x-www-form-urlencoded: each name and value percent-encoded (letters, digits
// and "-._~" stay; a space becomes "+"), pairs joined by "&".
std::string FormEncode(const SidsFields& fields);

// The value of field `name` in a form-encoded body, decoded; empty when it has none:
// FormField("noradID=43880&frame=86A2", "frame") -> "86A2".
std::string FormField(std::string_view body, std::string_view name);

// The address a request goes to: the server's, its fields in the query as well as in the
// body (some SiDS servers read only the query), after a query the address may have:
// ("https://x/api/", "a=1&b=2") -> "https://x/api/?a=1&b=2"; "https://x/api/?key=k" gets
// "&a=1&b=2". A fragment ("#...") is left off.
std::string SidsPostUrl(std::string_view url, std::string_view body);

}  // namespace tovrik
