// Decimation per pixel column: see column_decimation.h.
#include "window/plot/column_decimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "decoding/channels.h"

namespace tovrik {
namespace {

// Appends the points of `picked` (ascending) to `out`, breaking the line
// before the first when it lies more than `gap` after the point drawn last.
class PointWriter {
 public:
  // The writer only refers to the spans and the output. last_ lives across calls, so the gap test
  // compares each column's first point with the previous column's last.
  PointWriter(std::span<const double> times, std::span<const std::uint8_t> raw, std::size_t channel,
              double gap, PlotPoints& out)
      : times_(times), raw_(raw), channel_(channel), gap_(gap), out_(out) {}

  void Column(std::span<const std::size_t> picked) {
    for (std::size_t i = 0; i < picked.size(); ++i) {
      const std::size_t point = picked[i];
      const double time = times_[point];
      // Only a column's first point can start a break. With the last point drawn at 100 s, the
      // next at 800 s and a gap of 600, a NaN goes in at key 450 before the 800 s point.
      if (i == 0 && last_ != kNone && gap_ > 0 && time - times_[last_] > gap_) {
        out_.keys.append((time + times_[last_]) / 2);
        out_.values.append(std::numeric_limits<double>::quiet_NaN());
      }
      out_.keys.append(time);
      out_.values.append(ConvertChannel(channel_, raw_[point]));
      last_ = point;
    }
  }

 private:
  // Marks that nothing has been drawn yet, so the first point never breaks the line.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::span<const double> times_;
  std::span<const std::uint8_t> raw_;
  std::size_t channel_;
  double gap_;
  PlotPoints& out_;
  std::size_t last_ = kNone;
};

}  // namespace

// lower_bound and upper_bound include both ends; the second search starts at begin. Times
// {1,2,2,3} with [2,2] give {1,3}.
IndexRange PointsIn(std::span<const double> times, double lower, double upper) {
  const auto begin = std::lower_bound(times.begin(), times.end(), lower);
  const auto end = std::upper_bound(begin, times.end(), upper);
  return {static_cast<std::size_t>(begin - times.begin()),
          static_cast<std::size_t>(end - times.begin())};
}

// memchr finds the first match. An empty span gives 0, which is its size, the same "not found"
// answer.
std::size_t FindByte(std::span<const std::uint8_t> bytes, std::uint8_t value) {
  if (bytes.empty()) return 0;
  const void* at = std::memchr(bytes.data(), value, bytes.size());
  return at == nullptr
             ? bytes.size()
             : static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - bytes.data());
}

ColumnBounds ColumnsOf(std::span<const double> times, double lower, double upper, int columns) {
  ColumnBounds out;
  out.shown = PointsIn(times, lower, upper);
  // At least one column, so bounds always has a first and a last entry.
  columns = std::max(columns, 1);
  out.bounds.resize(static_cast<std::size_t>(columns) + 1);
  out.bounds.front() = out.shown.begin;
  out.bounds.back() = out.shown.end;
  // Each inner bound is the first point at or after its column's start. Searching on from the
  // previous bound keeps the bounds ascending. With range 0..10, 2 columns and times {1,4,5,9},
  // the bounds are {0,2,4}.
  const double width = (upper - lower) / columns;
  auto from = times.begin() + static_cast<std::ptrdiff_t>(out.shown.begin);
  const auto to = times.begin() + static_cast<std::ptrdiff_t>(out.shown.end);
  for (int column = 1; column < columns; ++column) {
    from = std::lower_bound(from, to, lower + width * column);
    out.bounds[static_cast<std::size_t>(column)] = static_cast<std::size_t>(from - times.begin());
  }
  return out;
}

PlotPoints DecimateColumns(std::span<const double> times, std::span<const std::uint8_t> raw,
                           std::size_t channel, double lower, double upper, int columns,
                           double gap) {
  return DecimateColumns(times, raw, channel, ColumnsOf(times, lower, upper, columns), gap);
}

PlotPoints DecimateColumns(std::span<const double> times, std::span<const std::uint8_t> raw,
                           std::size_t channel, const ColumnBounds& columns, double gap) {
  PlotPoints out;
  // Times and bytes are matched only up to the shorter. Bounds beyond that, or fewer than two
  // bounds, give nothing.
  const std::size_t count = std::min(times.size(), raw.size());
  const IndexRange shown = columns.shown;
  if (shown.end > count || columns.bounds.size() < 2) return out;
  times = times.first(count);
  const std::size_t columnCount = columns.bounds.size() - 1;
  // At most four points per column, plus room for the two edge points and breaks.
  out.keys.reserve(static_cast<qsizetype>(std::min(shown.size(), 4 * columnCount) + 4));
  out.values.reserve(out.keys.capacity());
  PointWriter writer(times, raw, channel, gap, out);

  // The point just before the range, so the line runs into the left edge.
  if (shown.begin > 0) writer.Column(std::array{shown.begin - 1});
  for (std::size_t column = 0; column < columnCount; ++column) {
    const std::size_t begin = columns.bounds[column];
    const std::size_t end = columns.bounds[column + 1];
    if (end <= begin) continue;
    const std::span<const std::uint8_t> bytes = raw.subspan(begin, end - begin);
    // One pass finds the column's lowest and highest byte; FindByte then finds their first
    // positions.
    std::uint8_t lowest = 255;
    std::uint8_t highest = 0;
    for (const std::uint8_t byte : bytes) {
      lowest = std::min(lowest, byte);
      highest = std::max(highest, byte);
    }
    // First, lowest, highest and last, sorted into time order and deduplicated. A one-point column
    // leaves one distinct index.
    std::array<std::size_t, 4> picked{begin, begin + FindByte(bytes, lowest),
                                      begin + FindByte(bytes, highest), end - 1};
    std::sort(picked.begin(), picked.end());
    const auto distinct =
        static_cast<std::size_t>(std::unique(picked.begin(), picked.end()) - picked.begin());
    // Ten points in a column with four drawn mark the result as missing points.
    if (end - begin > distinct) out.everyPoint = false;
    writer.Column(std::span(picked.data(), distinct));
  }
  // The point just after the range, so the line runs on to the right edge.
  if (shown.end < count) writer.Column(std::array{shown.end});
  return out;
}

}  // namespace tovrik
