// Decimation per pixel column: see column_decimation.h.
#include "window/plot/column_decimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "decoding/channels.h"

namespace tovrik {
namespace {

// Appends the points of `picked` (ascending) to `out`, breaking the line
// before the first when it lies more than `gap` after the point drawn last.
class PointWriter {
 public:
  PointWriter(std::span<const double> times, std::span<const std::uint8_t> raw, std::size_t channel,
              double gap, PlotPoints& out)
      : times_(times), raw_(raw), channel_(channel), gap_(gap), out_(out) {}

  void Column(std::span<const std::size_t> picked) {
    for (std::size_t i = 0; i < picked.size(); ++i) {
      const std::size_t point = picked[i];
      const double time = times_[point];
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
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::span<const double> times_;
  std::span<const std::uint8_t> raw_;
  std::size_t channel_;
  double gap_;
  PlotPoints& out_;
  std::size_t last_ = kNone;
};

}  // namespace

IndexRange PointsIn(std::span<const double> times, double lower, double upper) {
  const auto begin = std::lower_bound(times.begin(), times.end(), lower);
  const auto end = std::upper_bound(begin, times.end(), upper);
  return {static_cast<std::size_t>(begin - times.begin()),
          static_cast<std::size_t>(end - times.begin())};
}

PlotPoints DecimateColumns(std::span<const double> times, std::span<const std::uint8_t> raw,
                           std::size_t channel, double lower, double upper, int columns,
                           double gap) {
  PlotPoints out;
  const std::size_t count = std::min(times.size(), raw.size());
  times = times.first(count);
  const IndexRange shown = PointsIn(times, lower, upper);
  columns = std::max(columns, 1);
  out.keys.reserve(static_cast<qsizetype>(std::min<std::size_t>(shown.size(), 5 * columns) + 4));
  out.values.reserve(out.keys.capacity());
  PointWriter writer(times, raw, channel, gap, out);

  if (shown.begin > 0) writer.Column(std::array{shown.begin - 1});
  const double width = (upper - lower) / columns;
  std::size_t begin = shown.begin;
  for (int column = 0; column < columns && begin < shown.end; ++column) {
    std::size_t end = shown.end;
    if (column + 1 < columns) {
      const double right = lower + width * (column + 1);
      end = static_cast<std::size_t>(
          std::lower_bound(times.begin() + static_cast<std::ptrdiff_t>(begin),
                           times.begin() + static_cast<std::ptrdiff_t>(shown.end), right) -
          times.begin());
    }
    if (end == begin) continue;
    const std::uint8_t* first = raw.data() + begin;
    const std::uint8_t* last = raw.data() + end;
    std::uint8_t lowest = 255;
    std::uint8_t highest = 0;
    for (const std::uint8_t* p = first; p != last; ++p) {
      lowest = std::min(lowest, *p);
      highest = std::max(highest, *p);
    }
    std::array<std::size_t, 4> picked{
        begin, static_cast<std::size_t>(std::find(first, last, lowest) - raw.data()),
        static_cast<std::size_t>(std::find(first, last, highest) - raw.data()), end - 1};
    std::sort(picked.begin(), picked.end());
    const auto distinct =
        static_cast<std::size_t>(std::unique(picked.begin(), picked.end()) - picked.begin());
    if (end - begin > distinct) out.everyPoint = false;
    writer.Column(std::span(picked.data(), distinct));
    begin = end;
  }
  if (shown.end < count) writer.Column(std::array{shown.end});
  return out;
}

}  // namespace tovrik
