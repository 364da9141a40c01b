// Statistics of one channel over a time range of a plot: how many points, the lowest and the
// highest value with where they first occur, and the mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tovrik {

struct RangeStatistics {
  std::size_t count = 0;
  double lowest = 0;
  std::size_t lowestPoint = 0;  // the first point holding the lowest value
  double highest = 0;
  std::size_t highestPoint = 0;  // the first point holding the highest value
  double mean = 0;
};

// The statistics of `channel`'s `raw` bytes at the points whose `times` (ascending) lie in
// [lower, upper]; a count of 0 when none does.
RangeStatistics StatisticsOf(std::span<const double> times, std::span<const std::uint8_t> raw,
                             std::size_t channel, double lower, double upper);

}  // namespace tovrik
