// Tests of the statistics of the beacons in view.
#include "window/plot/range_statistics.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decoding/channels.h"

namespace tovrik {
namespace {

TEST(StatisticsOf, CountsTheRangeAndFindsTheFirstExtremes) {
  const std::vector<double> times = {10, 20, 30, 40, 50, 60};
  const std::vector<std::uint8_t> raw = {100, 40, 160, 40, 160, 70};  // channel 0: (r + 60) / 20
  const struct {
    const char* name;
    double lower, upper;
    std::size_t count, lowestPoint, highestPoint;
    double lowest, highest, mean;
  } cases[] = {
      {"everything", 0, 100, 6, 1, 2, 5.0, 11.0, (570.0 / 6 + 60) / 20},
      {"edges count", 20, 50, 4, 1, 2, 5.0, 11.0, (400.0 / 4 + 60) / 20},
      {"the repeats' first", 35, 55, 2, 3, 4, 5.0, 11.0, 8.0},
      {"one point", 60, 60, 1, 5, 5, 6.5, 6.5, 6.5},
      {"between points", 21, 29, 0, 0, 0, 0, 0, 0},
      {"beyond them all", 61, 90, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RangeStatistics stats = StatisticsOf(times, raw, 0, c.lower, c.upper);
    EXPECT_EQ(stats.count, c.count);
    if (c.count == 0) continue;
    EXPECT_EQ(stats.lowestPoint, c.lowestPoint);
    EXPECT_EQ(stats.highestPoint, c.highestPoint);
    EXPECT_DOUBLE_EQ(stats.lowest, c.lowest);
    EXPECT_DOUBLE_EQ(stats.highest, c.highest);
    EXPECT_DOUBLE_EQ(stats.mean, c.mean);
  }
}

TEST(StatisticsOf, AgreesWithTheValuesOfEveryChannel) {
  std::mt19937 random(3);
  std::vector<double> times;
  std::vector<std::uint8_t> raw;
  for (int i = 0; i < 3000; ++i) {
    times.push_back(i * 1.5);
    raw.push_back(static_cast<std::uint8_t>(random()));
  }
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    SCOPED_TRACE(channel);
    const RangeStatistics stats = StatisticsOf(times, raw, channel, 300, 3000);
    double sum = 0;
    double lowest = 1e9;
    double highest = -1e9;
    std::size_t count = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
      if (times[i] < 300 || times[i] > 3000) continue;
      const double value = ConvertChannel(channel, raw[i]);
      sum += value;
      lowest = std::min(lowest, value);
      highest = std::max(highest, value);
      ++count;
    }
    EXPECT_EQ(stats.count, count);
    EXPECT_NEAR(stats.mean, sum / count, 1e-9 * std::max(1.0, std::abs(sum / count)));
    EXPECT_EQ(stats.lowest, lowest);
    EXPECT_EQ(stats.highest, highest);
    EXPECT_EQ(ConvertChannel(channel, raw[stats.lowestPoint]), lowest);
  }
}

}  // namespace
}  // namespace tovrik
