// The beacons of a load as points on a time axis, for the plot over time: every beacon with a
// usable time on the axis, sorted by that time, with its record's index and channel bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoding/channels.h"
#include "decoding/telemetry_record.h"
#include "window/plot/range_statistics.h"

namespace tovrik {

enum class TimeAxis {
  kReceive,  // the receive time, UTC
  kOnBoard,  // the satellite's clock
};

// No line is drawn between two points further apart than this: the pause between passes.
inline constexpr double kPassGapSeconds = 600;

// Seconds since 1970-01-01 00:00:00 at which `record` stands on `axis`: its receive time (UTC),
// or 2000-01-01 12:00:00 plus its on-board seconds. Nothing when it has no usable time there.
std::optional<double> TimeOf(const TelemetryRecord& record, TimeAxis axis) noexcept;

class TimeSeries {
 public:
  // The points of `records` on `axis`. `kept` holds one flag per record (0: merged into
  // another, so not shown) or is empty (all shown).
  void Build(std::span<const TelemetryRecord> records, TimeAxis axis,
             std::span<const std::uint8_t> kept = {});
  // Adds the points of records [first, records.size()) when none falls before the last point;
  // returns false and adds nothing otherwise (then Build anew).
  bool Append(std::span<const TelemetryRecord> records, std::size_t first,
              std::span<const std::uint8_t> kept = {});
  void Clear();

  TimeAxis axis() const { return axis_; }
  std::size_t size() const { return times_.size(); }
  bool empty() const { return times_.empty(); }
  // Ascending.
  std::span<const double> times() const { return times_; }
  double time(std::size_t point) const { return times_[point]; }
  std::uint32_t record(std::size_t point) const { return records_[point]; }
  std::span<const std::uint8_t> raw(std::size_t channel) const { return raw_[channel]; }
  // The summaries of raw(channel), for the statistics of a range.
  const ByteBlocks& blocks(std::size_t channel) const { return blocks_[channel]; }
  double value(std::size_t channel, std::size_t point) const {
    return ConvertChannel(channel, raw_[channel][point]);
  }
  // Beacons shown nowhere because they have no usable time on the axis (merged ones aside).
  std::size_t leftOff() const { return leftOff_; }
  // The point of record `record`, which stands at `time` on the axis.
  std::optional<std::size_t> PointOf(double time, std::size_t record) const;

 private:
  void Take(std::span<const TelemetryRecord> records,
            std::span<const std::pair<double, std::uint32_t>> points);

  TimeAxis axis_ = TimeAxis::kReceive;
  std::vector<double> times_;
  std::vector<std::uint32_t> records_;
  std::array<std::vector<std::uint8_t>, kChannelCount> raw_;
  std::array<ByteBlocks, kChannelCount> blocks_;
  std::size_t leftOff_ = 0;
};

}  // namespace tovrik
