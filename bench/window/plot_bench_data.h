// Made-up missions for the plot-over-time benchmark and demo: beacons in passes of ten
// minutes, one every two seconds, a pass every 95 minutes, the channels drifting with the
// orbit, now and then a spike.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/utc_time.h"
#include "decoding/load_state.h"

namespace tovrik::bench {

inline constexpr int kBeaconsPerPass = 300;
inline constexpr std::int64_t kPassSeconds = 95 * 60;
inline constexpr std::int64_t kFirstPass = 1700000000;  // 2023-11-14 22:13:20 UTC

inline void AddMission(LoadState& state, std::size_t count) {
  std::array<char, TelemetryRecord::kCallsignsLength> calls{};
  const std::string text = "CQ     -> TOVRIK";
  std::copy_n(text.data(), calls.size(), calls.data());
  state.Records.reserve(state.Records.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t pass = static_cast<std::int64_t>(i) / kBeaconsPerPass;
    const std::int64_t inPass = static_cast<std::int64_t>(i) % kBeaconsPerPass;
    const std::int64_t rx = kFirstPass + pass * kPassSeconds + inPass * 2;
    const std::time_t t = rx;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char time[80];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    TelemetryRecord record;
    state.texts.SetCallsigns(record, {calls.data(), calls.size()});
    state.texts.SetRxTime(record, time);
    record.SetObcSeconds(static_cast<std::uint32_t>(rx - kObcEpochUnixSeconds - 7));
    const double phase = static_cast<double>(i) * 0.013;
    const double orbit = static_cast<double>(pass) * 0.21;
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      double raw =
          128 + 50 * std::sin(orbit + static_cast<double>(c)) + 20 * std::sin(phase * (c + 1));
      if (i % 9973 == c * 1000) raw = c % 2 ? 2 : 253;  // a spike
      record.Values.raw[c] = static_cast<std::uint8_t>(std::clamp(raw, 0.0, 255.0));
    }
    state.Records.push_back(record);
  }
}

// Each pass of the mission as heard by one of `stations` SatNOGS observers in turn: the
// plot draws each in its colour with merging off.
inline void SpreadOverStations(LoadState& state, int stations) {
  std::vector<std::uint16_t> indices;
  for (int s = 0; s < stations; ++s) {
    indices.push_back(state.stations.IndexOf("Station-" + std::to_string(s + 1)));
  }
  for (std::size_t i = 0; i < state.Records.size(); ++i) {
    state.Records[i].SetStation(indices[(i / kBeaconsPerPass) % indices.size()]);
  }
}

}  // namespace tovrik::bench
