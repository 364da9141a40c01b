// The beacons of a load as points on a time axis, for the plot over time: every beacon with a
// usable time on the axis, sorted by that time, with its record's index, its station and
// its channel bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoding/channels.h"
#include "decoding/record_allocator.h"
#include "decoding/record_texts.h"
#include "decoding/telemetry_record.h"
#include "window/plot/range_statistics.h"

namespace tovrik {

enum class TimeAxis {
  kReceive,  // the receive time, UTC
  kOnBoard,  // the satellite's clock
};

// No line is drawn between two points further apart than this: the pause between passes.
inline constexpr double kPassGapSeconds = 600;

// An on-board time further than this before the receive time, or further after it, is not
// believed: a clock that was reset, or a beacon that was not the satellite's.
inline constexpr double kMostObcLagSeconds = 365 * 86400.0;  // a year before
inline constexpr double kMostObcLeadSeconds = 86400;         // a day after

// Whether `record`'s on-board time lies more than a year before its receive time or more than
// a day after it. False when it lacks either time: without a receive time the on-board
// time is all there is. `texts` are those of the record's load.
bool ImplausibleObcTime(const TelemetryRecord& record, const RecordTexts& texts) noexcept;

// Seconds since 1970-01-01 00:00:00 at which `record` stands on `axis`: its receive time (UTC),
// or 2000-01-01 12:00:00 plus its on-board seconds. Nothing when it has no usable time there,
// or an implausible on-board time (ImplausibleObcTime).
std::optional<double> TimeOf(const TelemetryRecord& record, const RecordTexts& texts,
                             TimeAxis axis) noexcept;

// The arrays of a series, millions of points long: large ones in huge pages, which spares
// most of the cost of first touching their fresh memory.
template <typename T>
using PointArray = std::vector<T, RecordAllocator<T>>;

class TimeSeries {
 public:
  // The points of `records` (whose load's texts are `texts`) on `axis`. `kept` holds one flag per
  // record (0: merged into another, so not shown) or is empty (all shown).
  void Build(std::span<const TelemetryRecord> records, const RecordTexts& texts, TimeAxis axis,
             std::span<const std::uint8_t> kept = {});
  // Adds the points of records [first, records.size()) when none falls before the last point;
  // returns false and adds nothing otherwise (then Build anew).
  bool Append(std::span<const TelemetryRecord> records, const RecordTexts& texts, std::size_t first,
              std::span<const std::uint8_t> kept = {});
  void Clear();

  TimeAxis axis() const { return axis_; }
  std::size_t size() const { return times_.size(); }
  bool empty() const { return times_.empty(); }
  // Ascending.
  std::span<const double> times() const { return times_; }
  double time(std::size_t point) const { return times_[point]; }
  std::uint32_t record(std::size_t point) const { return records_[point]; }
  // The station that heard it: an index into the load's StationTable.
  std::uint16_t station(std::size_t point) const { return stations_[point]; }
  std::span<const std::uint8_t> raw(std::size_t channel) const { return raw_[channel]; }
  // The summaries of raw(channel), for the statistics of a range.
  const ByteBlocks& blocks(std::size_t channel) const { return blocks_[channel]; }
  double value(std::size_t channel, std::size_t point) const {
    return ConvertChannel(channel, raw_[channel][point]);
  }
  // Beacons shown nowhere because they have no usable time on the axis (merged ones aside),
  // and those of them whose on-board time is implausible (on the on-board axis).
  std::size_t leftOff() const { return leftOff_; }
  std::size_t implausible() const { return implausible_; }
  // The point of record `record`, which stands at `time` on the axis.
  std::optional<std::size_t> PointOf(double time, std::size_t record) const;

  // How many points each station has: index = station, up to the highest station present.
  std::vector<std::size_t> StationCounts() const;
  // The points split into `parts` series: those of station s go to part partOf[s] (stations
  // beyond partOf, and parts of partOf >= `parts`, go nowhere), in time order as here.
  std::vector<TimeSeries> Split(std::span<const std::size_t> partOf, std::size_t parts) const;

 private:
  void TakeValues(std::span<const TelemetryRecord> records, std::size_t start);

  TimeAxis axis_ = TimeAxis::kReceive;
  PointArray<double> times_;
  PointArray<std::uint32_t> records_;
  PointArray<std::uint16_t> stations_;
  std::array<PointArray<std::uint8_t>, kChannelCount> raw_;
  std::array<ByteBlocks, kChannelCount> blocks_;
  std::size_t leftOff_ = 0;
  std::size_t implausible_ = 0;
};

}  // namespace tovrik
