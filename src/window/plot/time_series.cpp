// The beacons of a load on a time axis: see time_series.h.
#include "window/plot/time_series.h"

#include <algorithm>
#include <type_traits>

#include "base/utc_time.h"

namespace tovrik {
namespace {

// An empty mask shows every record. Indices past the mask's end are hidden.
bool Shown(std::span<const std::uint8_t> kept, std::size_t index) {
  return kept.empty() || (index < kept.size() && kept[index] != 0);
}

// Room for `size` elements, growing by doubling: a live session appends a few at a time.
template <class Array>
void MakeRoom(Array& vector, std::size_t size) {
  // For example, with capacity 1000, asking for 1003 reserves 2000 while asking for 5000 reserves
  // 5000. Reserving the exact size instead would reallocate on almost every small append.
  if (size > vector.capacity()) vector.reserve(std::max(size, 2 * vector.capacity()));
}

}  // namespace

// The on-board time is placed on the Unix scale and compared with the receive time. It is
// implausible when it lags or leads beyond the limits. A missing time of either kind is never
// implausible.
bool ImplausibleObcTime(const TelemetryRecord& record, const RecordTexts& texts) noexcept {
  const std::optional<std::uint32_t> obc = record.ObcSeconds();
  if (!obc) return false;
  const std::optional<std::int64_t> rx = ParseRxTime(texts.RxTime(record));
  if (!rx) return false;
  const double ahead = static_cast<double>(kObcEpochUnixSeconds) + *obc - static_cast<double>(*rx);
  return ahead < -kMostObcLagSeconds || ahead > kMostObcLeadSeconds;
}

// A nullopt leaves the record off the axis; Append counts it in leftOff_.
std::optional<double> TimeOf(const TelemetryRecord& record, const RecordTexts& texts,
                             TimeAxis axis) noexcept {
  if (axis == TimeAxis::kReceive) {
    const std::optional<std::int64_t> seconds = ParseRxTime(texts.RxTime(record));
    if (!seconds) return std::nullopt;
    return static_cast<double>(*seconds);
  }
  const std::optional<std::uint32_t> seconds = record.ObcSeconds();
  if (!seconds || ImplausibleObcTime(record, texts)) return std::nullopt;
  return static_cast<double>(kObcEpochUnixSeconds) + *seconds;
}

// The axis stays as it was; Build sets it again.
void TimeSeries::Clear() {
  times_.clear();
  records_.clear();
  stations_.clear();
  for (auto& raw : raw_) raw.clear();
  for (auto& blocks : blocks_) blocks.Clear();
  leftOff_ = 0;
  implausible_ = 0;
}

// The stations and channel bytes of the points from `start` on, whose times and records are
// set; appended, not first zeroed: a load of millions of beacons is written once.
void TimeSeries::TakeValues(std::span<const TelemetryRecord> records, std::size_t start) {
  const std::size_t total = times_.size();
  MakeRoom(stations_, total);
  for (auto& raw : raw_) MakeRoom(raw, total);
  for (std::size_t point = start; point < total; ++point) {
    // records_ holds indices into `records`, already in the sorted order of the times.
    const TelemetryRecord& record = records[records_[point]];
    stations_.push_back(record.Station());
    for (std::size_t c = 0; c < kChannelCount; ++c) raw_[c].push_back(record.Values.raw[c]);
  }
  for (std::size_t c = 0; c < kChannelCount; ++c) blocks_[c].Extend(raw_[c]);
}

void TimeSeries::Build(std::span<const TelemetryRecord> records, const RecordTexts& texts,
                       TimeAxis axis, std::span<const std::uint8_t> kept) {
  Clear();
  axis_ = axis;
  Append(records, texts, 0, kept);
}

// Returns false, dropping every newly added point, when one of them is earlier than the last point
// already held. The counters are then left as they were. Only in-order appends keep the arrays
// aligned.
bool TimeSeries::Append(std::span<const TelemetryRecord> records, const RecordTexts& texts,
                        std::size_t first, std::span<const std::uint8_t> kept) {
  // Record indices are held in 32 bits; a store never comes near that.
  const std::size_t end = std::min<std::size_t>(records.size(), UINT32_MAX);
  const std::size_t start = times_.size();
  // An upper bound on the size: masked or timeless records make the true count smaller.
  const std::size_t most = start + (end > first ? end - first : 0);
  MakeRoom(times_, most);
  MakeRoom(records_, most);
  std::size_t leftOff = 0;
  std::size_t implausible = 0;
  for (std::size_t index = first; index < end; ++index) {
    // Records hidden by the mask count neither as left off nor as implausible.
    if (!Shown(kept, index)) continue;
    if (const std::optional<double> time = TimeOf(records[index], texts, axis_)) {
      times_.push_back(*time);
      records_.push_back(static_cast<std::uint32_t>(index));
    } else {
      ++leftOff;
      // Implausible times are counted only on the on-board axis, since only there are they left
      // off for it.
      if (axis_ == TimeAxis::kOnBoard && ImplausibleObcTime(records[index], texts)) ++implausible;
    }
  }
  const auto added = std::span(times_).subspan(start);
  if (!added.empty() && start > 0 &&
      *std::min_element(added.begin(), added.end()) < times_[start - 1]) {
    times_.resize(start);
    records_.resize(start);
    return false;
  }
  // Loads are mostly in time order already, SatNOGS exports and mixed loads not always.
  if (!std::is_sorted(added.begin(), added.end())) {
    // Sorting pairs orders equal times by record index, so the order is the same on every build.
    PointArray<std::pair<double, std::uint32_t>> points(added.size());
    for (std::size_t i = 0; i < added.size(); ++i) points[i] = {added[i], records_[start + i]};
    std::sort(points.begin(), points.end());
    for (std::size_t i = 0; i < points.size(); ++i) {
      times_[start + i] = points[i].first;
      records_[start + i] = points[i].second;
    }
  }
  // Values are taken only after sorting, so stations and raw bytes follow the sorted records_.
  TakeValues(records, start);
  leftOff_ += leftOff;
  implausible_ += implausible;
  return true;
}

// Several beacons can share a time, so within the equal range the one from `record` is picked.
std::optional<std::size_t> TimeSeries::PointOf(double time, std::size_t record) const {
  const auto [from, to] = std::equal_range(times_.begin(), times_.end(), time);
  for (auto it = from; it != to; ++it) {
    const auto point = static_cast<std::size_t>(it - times_.begin());
    if (records_[point] == record) return point;
  }
  return std::nullopt;
}

// Indexed by station number and sized to the largest station plus one; stations with no points
// count zero.
std::vector<std::size_t> TimeSeries::StationCounts() const {
  std::vector<std::size_t> counts;
  for (const std::uint16_t station : stations_) {
    if (station >= counts.size()) counts.resize(std::size_t{station} + 1);
    ++counts[station];
  }
  return counts;
}

std::vector<TimeSeries> TimeSeries::Split(std::span<const std::size_t> partOf,
                                          std::size_t parts) const {
  // The part of each point first (parts: none), then each array copied on its own: a few
  // streams of memory at a time, not one per array and part.
  using Part = std::uint16_t;
  constexpr std::size_t kMostParts = 0xfffe;
  // The value `parts` itself marks "no part" and must fit in 16 bits, hence the cap at 0xfffe.
  parts = std::min(parts, kMostParts);
  PointArray<Part> partOfPoint(size());
  std::vector<std::size_t> sizes(parts, 0);
  for (std::size_t point = 0; point < size(); ++point) {
    const std::uint16_t station = stations_[point];
    // For example, with partOf {1, 0} and 2 parts, station 0 goes to part 1 and station 1 to part
    // 0. Station 5, or any station mapped to 2 or higher, goes nowhere.
    const std::size_t part = station < partOf.size() ? std::min(partOf[station], parts) : parts;
    partOfPoint[point] = static_cast<Part>(part);
    if (part < parts) ++sizes[part];
  }
  std::vector<TimeSeries> split(parts);
  // Points are visited in order, so each part keeps its times sorted. `destination` picks the same
  // array in each part's series.
  const auto scatter = [&](const auto& from, auto destination) {
    using T = typename std::decay_t<decltype(from)>::value_type;
    std::vector<PointArray<T>*> out(parts);
    for (std::size_t part = 0; part < parts; ++part) {
      out[part] = &destination(split[part]);
      out[part]->reserve(sizes[part]);  // not filled first: each byte is written once
    }
    for (std::size_t point = 0; point < from.size(); ++point) {
      if (const Part part = partOfPoint[point]; part < parts) out[part]->push_back(from[point]);
    }
  };
  for (TimeSeries& series : split) series.axis_ = axis_;
  scatter(
      times_, [](TimeSeries & s) -> auto& { return s.times_; });
  scatter(
      records_, [](TimeSeries & s) -> auto& { return s.records_; });
  scatter(
      stations_, [](TimeSeries & s) -> auto& { return s.stations_; });
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    scatter(
        raw_[c], [c](TimeSeries & s) -> auto& { return s.raw_[c]; });
  }
  return split;
}

}  // namespace tovrik
