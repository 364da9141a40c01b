// Statistics of one channel over a time range of a plot: how many points, the lowest and the
// highest value with where they first occur, the mean, and how many are out of limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "window/plot/limit_bytes.h"

namespace tovrik {

struct RangeStatistics {
  std::size_t count = 0;
  double lowest = 0;
  std::size_t lowestPoint = 0;  // the first point holding the lowest value
  double highest = 0;
  std::size_t highestPoint = 0;  // the first point holding the highest value
  double mean = 0;
  std::size_t outOfLimits = 0;  // points outside the channel's limits
};

// The statistics of `channel`'s `raw` bytes at the points whose `times` (ascending) lie in
// [lower, upper]; a count of 0 when none does. Points whose bytes lie outside `limits` are
// out of limits.
RangeStatistics StatisticsOf(std::span<const double> times, std::span<const std::uint8_t> raw,
                             std::size_t channel, double lower, double upper,
                             LimitBytes limits = {});

}  // namespace tovrik
