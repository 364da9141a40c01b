// What the download tests share: numbered beacons as the SatNOGS DB would list them, the
// archive's rows as comparable texts, and a download run against the test's own DB.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "archive/archive_fixtures.h"
#include "satnogs_db_server.h"

namespace tovrik::testing {

inline constexpr char kTestToken[] = "9f3c1d2e8b7a6f5e4d3c2b1a0f9e8d7c6b5a3f9a";
inline constexpr std::int64_t kMinuteMs = 60'000;

// `count` beacons a minute apart from `firstMs`, heard by two stations in turn.
inline std::vector<DbFrame> NumberedDbFrames(int count, std::int64_t firstMs, int firstNumber = 0) {
  std::vector<DbFrame> frames;
  for (int i = 0; i < count; ++i) {
    const int n = firstNumber + i;
    const BeaconFrame frame = NumberedFrame(static_cast<std::uint32_t>(n));
    frames.push_back({ToHex(Bytes(frame.begin(), frame.end())), firstMs + i * kMinuteMs,
                      n % 2 == 0 ? "DL1ABC-JN58" : "OK1XYZ-JN79"});
  }
  return frames;
}

// "HEX|ms|station" for each frame, as the DB lists it (seconds, as an export line has them).
inline std::multiset<std::string> Expected(const std::vector<DbFrame>& frames) {
  std::multiset<std::string> rows;
  for (const DbFrame& f : frames) {
    rows.insert(f.hex + "|" + std::to_string(f.ms / 1000 * 1000) + "|" + f.observer);
  }
  return rows;
}

// The same texts of an archive file's rows.
inline std::multiset<std::string> ArchivedRows(const std::filesystem::path& file) {
  const auto rows = Query(file,
                          "SELECT hex(frame) || '|' || rx_ms || '|' || station.name FROM beacon "
                          "JOIN station ON station.id = beacon.station_id");
  return {rows.begin(), rows.end()};
}

}  // namespace tovrik::testing
