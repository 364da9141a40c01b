// Statistics of a time range: see range_statistics.h.
#include "window/plot/range_statistics.h"

#include <algorithm>
#include <cmath>

#include "decoding/channels.h"
#include "window/plot/column_decimation.h"

namespace tovrik {
namespace {

// The mean of the values is taken from the mean of the raw bytes, which holds because every
// channel's conversion is a straight line through its 256 values.
constexpr bool ConversionIsAffine(std::size_t channel) {
  const double base = ConvertChannel(channel, 0);
  const double step = ConvertChannel(channel, 1) - base;
  for (int r = 0; r < 256; ++r) {
    const double off = ConvertChannel(channel, static_cast<std::uint8_t>(r)) - (base + step * r);
    if (off > 1e-9 || off < -1e-9) return false;
  }
  return true;
}

constexpr bool AllConversionsAffine() {
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    if (!ConversionIsAffine(c)) return false;
  }
  return true;
}
static_assert(AllConversionsAffine(), "the mean below needs straight-line conversions");

}  // namespace

RangeStatistics StatisticsOf(std::span<const double> times, std::span<const std::uint8_t> raw,
                             std::size_t channel, double lower, double upper, LimitBytes limits) {
  RangeStatistics stats;
  const IndexRange range = PointsIn(times.first(std::min(times.size(), raw.size())), lower, upper);
  if (range.empty()) return stats;
  const std::uint8_t* first = raw.data() + range.begin;
  const std::uint8_t* last = raw.data() + range.end;
  std::uint8_t lowest = 255;
  std::uint8_t highest = 0;
  std::uint64_t sum = 0;
  for (const std::uint8_t* p = first; p != last; ++p) {
    lowest = std::min(lowest, *p);
    highest = std::max(highest, *p);
    sum += *p;
  }
  stats.count = range.size();
  stats.outOfLimits = CountOutside(raw.subspan(range.begin, range.size()), limits);
  stats.lowest = ConvertChannel(channel, lowest);
  stats.lowestPoint = range.begin + FindByte(raw.subspan(range.begin, range.size()), lowest);
  stats.highest = ConvertChannel(channel, highest);
  stats.highestPoint = range.begin + FindByte(raw.subspan(range.begin, range.size()), highest);
  // Between the values of the two bytes around the mean byte: exact when that is whole.
  const double meanRaw = static_cast<double>(sum) / static_cast<double>(stats.count);
  const double below = std::floor(meanRaw);
  const auto byte = static_cast<std::uint8_t>(below);
  const double value = ConvertChannel(channel, byte);
  stats.mean =
      byte == 255 ? value
                  : value + (ConvertChannel(channel, static_cast<std::uint8_t>(byte + 1)) - value) *
                                (meanRaw - below);
  return stats;
}

}  // namespace tovrik
