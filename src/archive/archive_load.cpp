// Beacons from the archive as a load: see archive_load.h.
#include "archive/archive_load.h"

#include <unordered_map>

#include "base/utc_time.h"
#include "decoding/beacon_decoder.h"

namespace tovrik {
namespace {

std::int64_t FloorDiv(std::int64_t value, std::int64_t by) {
  return value / by - (value % by < 0 ? 1 : 0);
}

std::string DateOf(std::int64_t ms) { return FormatDate(CivilFromUnixSeconds(FloorDiv(ms, 1000))); }

}  // namespace

bool ReadOverview(Archive& archive, ArchiveOverview& overview, ArchiveError& error) {
  overview = {};
  const auto count = archive.Count(EverythingRange(), error);
  if (!count) return false;
  overview.beacons = *count;
  if (!archive.TimeSpan(overview.oldestMs, overview.newestMs, error)) return false;
  overview.lastPassStartMs = archive.LastPassStart(kPassPauseMs, error);
  return !error;
}

ArchiveRange LastPassRange(const ArchiveOverview& overview) {
  if (!overview.newestMs) return EverythingRange();
  return {overview.lastPassStartMs.value_or(*overview.newestMs), overview.newestMs};
}

ArchiveRange Last24HoursRange(std::int64_t nowMs) { return {nowMs - kDayMs, nowMs}; }

bool ReadArchiveLoad(Archive& archive, const ArchiveRange& range, ArchiveLoad& load,
                     ArchiveError& error, const std::function<bool()>& stop) {
  std::vector<std::pair<std::uint32_t, std::string>> names;
  if (!archive.Stations(names, error)) return false;
  const auto count = archive.Count(range, error);
  if (!count) return false;
  ReserveRecords(load.state, *count);
  std::unordered_map<std::uint32_t, std::uint16_t> stations;
  for (const auto& [id, name] : names) stations.emplace(id, load.state.stations.IndexOf(name));

  // Beacons of one second share its text.
  std::int64_t textSecond = 0;
  std::string text;
  bool stopped = false;
  const bool ok = archive.Read(
      range,
      [&](std::span<const ArchivedBeacon> block) {
        for (const ArchivedBeacon& beacon : block) {
          TelemetryRecord& record = load.state.Records.emplace_back();
          if (beacon.rxMs == kNoRxTime) {
            DecodeBeaconInto(beacon.frame, load.state.texts, record);
          } else {
            const std::int64_t second = FloorDiv(beacon.rxMs, 1000);
            if (text.empty() || second != textSecond) {
              textSecond = second;
              text = UtcText(second);
            }
            DecodeBeaconInto(beacon.frame, load.state.texts, record);
            record.SetRxTimeIndex(load.state.texts.rxTimes.Add(text));
            const auto millis = static_cast<std::uint16_t>(beacon.rxMs - second * 1000);
            if (millis != 0) record.SetRxMillis(millis);
            if (!load.firstMs) load.firstMs = beacon.rxMs;
            load.lastMs = beacon.rxMs;
          }
          const auto station = stations.find(beacon.station);
          if (station != stations.end()) record.SetStation(station->second);
        }
        stopped = stop && stop();
        return !stopped;
      },
      error);
  if (!ok) return false;
  if (!load.state.Records.empty())
    load.state.LastRxTime = load.state.RxTime(load.state.Records.back());
  return !stopped;
}

ArchiveLoadDates DatesOf(const ArchiveLoad& load, const ArchiveRange& range) {
  const auto date = [](std::optional<std::int64_t> beacon, std::optional<std::int64_t> bound) {
    if (beacon) return DateOf(*beacon);
    if (bound) return DateOf(*bound);
    return std::string("…");
  };
  return {date(load.firstMs, range.fromMs), date(load.lastMs, range.toMs)};
}

std::string ArchiveLoadText(const ArchiveLoadDates& dates, std::uint64_t beacons) {
  std::string text = "archive " + dates.first + " … " + dates.last + ": ";
  if (beacons == 0) return text + "no beacons";
  return text + std::to_string(beacons) + (beacons == 1 ? " beacon" : " beacons");
}

std::string ArchiveLoadName(const ArchiveLoadDates& dates) {
  const auto part = [](const std::string& date) { return date == "…" ? std::string() : date; };
  return "archive-" + part(dates.first) + "_" + part(dates.last);
}

}  // namespace tovrik
