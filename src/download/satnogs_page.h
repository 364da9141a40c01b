// One page of the SatNOGS DB telemetry API: a JSON array of objects, newest first, of which
// each gives a received frame (`frame`, hex), its receive time (`timestamp`, ISO 8601 UTC)
// and the receiving station (`observer`, «CALLSIGN-LOCATOR»); other members are passed over.
//   [{"frame":"A0B2…","timestamp":"2024-03-10T09:47:43Z","observer":"DL1ABC-JN58",…}, …]
// Also the `Link` header that names the next page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik {

// Receive times outside these (2000-01-01 to 2100-01-01 UTC) are absurd.
inline constexpr std::int64_t kFirstPlausibleMs = 946'684'800'000;
inline constexpr std::int64_t kLastPlausibleMs = 4'102'444'800'000;

// No page of 25 frames comes near this; a longer body is refused rather than held.
inline constexpr std::size_t kMaxPageBytes = 8 * 1024 * 1024;

struct SatnogsPageFrame {
  std::vector<std::uint8_t> frame;  // the bytes of `frame`
  std::int64_t timestampMs = 0;
  std::string observer;  // may be empty
};

struct SatnogsPage {
  std::vector<SatnogsPageFrame> frames;  // in the page's order
  std::int64_t objects = 0;              // elements of the array
  std::int64_t skipped = 0;  // of those: no object, a frame missing or not hex, a timestamp
                             // missing or absurd
  bool wellFormed = false;   // the body is a JSON array; when not, `frames` is empty
  std::string error;         // why it is not, in words
};

// Parses a page (SAX: no tree of the body is built). Any bytes give a result, never a throw.
SatnogsPage ParseSatnogsPage(std::string_view body);

// The milliseconds of a timestamp as the API writes it: "2024-03-10T09:47:43Z", with
// fractions of a second (".250Z") or "+00:00" for the "Z"; none for any other text.
std::optional<std::int64_t> ParseSatnogsTimestamp(std::string_view text);

// The URL of the `Link` header's rel="next" entry: `<URL>; rel="next"`, among others
// separated by commas; empty when there is none.
std::string NextPageUrl(std::string_view link);

}  // namespace tovrik
