// Cutting a time series down to what the pixel columns of a plot can show: of the points in
// each column the first, the lowest, the highest and the last, so that no peak is lost, with
// breaks in the line where the pause between two points is longer than a pass gap.
#pragma once

#include <QVector>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovrik {

struct IndexRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
  bool empty() const { return begin == end; }
};

// The points whose times (ascending) lie in [lower, upper].
IndexRange PointsIn(std::span<const double> times, double lower, double upper);

struct PlotPoints {
  QVector<double> keys;    // ascending
  QVector<double> values;  // NaN where the line breaks
  bool everyPoint = true;  // no point in the range was left out
};

// The pixel columns of the time range [lower, upper]: `columns` of equal width, column k
// holding the points [bounds[k], bounds[k + 1]) of `times` (ascending); the last one ends
// with the range. The same for every channel of a series.
struct ColumnBounds {
  std::vector<std::size_t> bounds;  // columns + 1 point indices
  IndexRange shown;                 // the points in the range
};
ColumnBounds ColumnsOf(std::span<const double> times, double lower, double upper, int columns);

// What to draw of `channel`'s `raw` bytes at `times` (ascending) for the time range
// [lower, upper] over `columns` pixel columns of equal width: in each column its first,
// lowest, highest and last point in time order, and the nearest point outside the range on
// either side, so that the line runs on to the edges. Between points of different columns
// further apart than `gap` seconds a NaN value breaks the line (a gap of 0 breaks nothing).
PlotPoints DecimateColumns(std::span<const double> times, std::span<const std::uint8_t> raw,
                           std::size_t channel, double lower, double upper, int columns,
                           double gap);
// The same over columns made by ColumnsOf for `times`.
PlotPoints DecimateColumns(std::span<const double> times, std::span<const std::uint8_t> raw,
                           std::size_t channel, const ColumnBounds& columns, double gap);

// The first of the `bytes` that equals `value`: its index, or bytes.size().
std::size_t FindByte(std::span<const std::uint8_t> bytes, std::uint8_t value);

}  // namespace tovrik
