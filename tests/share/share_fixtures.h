// What the sharing tests have in common: the station's settings, numbered beacons of the
// satellite and their requests, and waiting with a bound.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "net/curl_http_client.h"
#include "net/http_module.h"
#include "share/share_settings.h"
#include "share/sids_fields.h"
#include "sids_test_server.h"
#include "support/fixtures.h"
#include "support/wait_for.h"

namespace tovrik::testing {

inline ShareSettings StationSettings(const std::string& url) {
  ShareSettings settings;
  settings.url = url;
  settings.norad = 43880;
  settings.callsign = "DL1ABC";
  settings.latitude = 48.1372;
  settings.longitude = -11.5761;
  settings.satCallsign = "SAT1";
  return settings;
}

inline ExpectedStation Station() {
  // The worked example's source address: SAT1, SSID 0.
  return {"43880", "DL1ABC", "48.1372N", "11.5761W", std::string(kWorkedExampleHex.substr(14, 14))};
}

// Beacon number `n` of the satellite: its on-board time makes its frame unique.
inline Bytes NumberedBeacon(int n) {
  return Beacon({1, 2, 3, 4, 5, 6, 7}, 100'000 + static_cast<std::uint32_t>(n));
}

// Its receive time: one a minute from 2024-03-10 09:00:00.
inline std::string NumberedTime(int n) {
  constexpr std::int64_t kFirst = 1'710'061'200;  // 2024-03-10 09:00:00 UTC
  return RxTimeText(kFirst + 60 * std::int64_t{n});
}

inline std::string NumberedBody(int n, const std::string& url) {
  const auto iso = IsoTimestamp(NumberedTime(n));
  return FormEncode(MakeSidsFields(StationSettings(url), NumberedBeacon(n), iso.value_or("")));
}

inline std::string NumberedHex(int n) { return ToHex(NumberedBeacon(n)); }

// HTTP clients run in the test's own process, as the module runs them in the programs'.
inline HttpClientFactory InProcessHttp() {
  return [](std::string&) { return NewCurlHttpClient(); };
}

}  // namespace tovrik::testing
