// Tests of the statistics of the beacons in view.
#include "window/plot/range_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "decoding/channels.h"

namespace tovrik {
namespace {

// Channel 0 turns byte r into (r + 60) / 20, so 40 is 5.0, 70 is 6.5, 100 is 8.0 and 160 is 11.0;
// the conversion is linear, so each mean is the conversion of the mean byte, as with 570 / 6 over
// all six.
TEST(StatisticsOf, CountsTheRangeAndFindsTheFirstExtremes) {
  const std::vector<double> times = {10, 20, 30, 40, 50, 60};
  const std::vector<std::uint8_t> raw = {100, 40, 160, 40, 160, 70};  // channel 0: (r + 60) / 20
  // Both ends are inclusive: 20..50 takes the four points at 20, 30, 40 and 50, and 60..60 takes
  // one; where 40 and 160 repeat, the lowest and highest points are their first indexes within the
  // range.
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
    // With no point in range only the count is compared, not the other fields.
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
  // Times step by 1.5, so the range 300..3000 holds points 200 to 2000, 1801 in all; the fixed
  // seed gives the same bytes on every run.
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
    // The mean may differ from this sum in its last bits, so it is compared within a relative
    // 1e-9, scaled by at least 1 near zero; the extremes must match exactly.
    EXPECT_NEAR(stats.mean, sum / count, 1e-9 * std::max(1.0, std::abs(sum / count)));
    EXPECT_EQ(stats.lowest, lowest);
    EXPECT_EQ(stats.highest, highest);
    // lowestPoint indexes the whole arrays, not the range.
    EXPECT_EQ(ConvertChannel(channel, raw[stats.lowestPoint]), lowest);
  }
}

// Ranges over block summaries: the range's ends inside blocks, on their edges, inside one
// block; extremes in the partial blocks and in whole ones, repeated. A plain scan of the same
// bytes is the reference; the summaries are built in uneven steps, and may lag the bytes.
TEST(StatisticsOf, BlockSummariesGiveWhatAScanGives) {
  constexpr std::size_t kBlock = ByteBlocks::kBlockSize;
  std::mt19937 random(7);
  std::vector<double> times;
  std::vector<std::uint8_t> raw;
  for (std::size_t i = 0; i < 5 * kBlock + 123; ++i) {
    times.push_back(static_cast<double>(i));
    raw.push_back(static_cast<std::uint8_t>(100 + random() % 50));
  }
  // Other bytes stay within 100..149, so the lowest is 3 and the highest 250 wherever a range
  // reaches them; 250 sits twice in block 2 so the first must be chosen, and one 3 lies in the
  // short last block of 123 bytes.
  for (const std::size_t at : {kBlock + 17, 3 * kBlock + 5, 5 * kBlock + 100}) raw[at] = 3;
  for (const std::size_t at : {std::size_t{40}, 2 * kBlock, 2 * kBlock + 9}) raw[at] = 250;

  // grown is extended in four uneven steps up to all the bytes, and must end as long as raw.
  ByteBlocks grown;
  for (const std::size_t size : {std::size_t{1000}, kBlock + 1, 4 * kBlock, raw.size()})
    grown.Extend(std::span(raw).first(size));
  ByteBlocks lagging;
  // lagging summarises only the first 3 * kBlock + 7 bytes, yet must give what the scan gives, so
  // bytes past its summaries still count.
  lagging.Build(std::span(raw).first(3 * kBlock + 7));
  ASSERT_EQ(grown.size(), raw.size());

  const std::size_t last = raw.size() - 1;
  // Times equal indexes here, so each pair is also the time range; kBlock + 18 starts just past
  // the 3 at kBlock + 17, leaving the 3 at 3 * kBlock + 5 as lowest, and 41 starts past the 250 at
  // 40, leaving the 250 at 2 * kBlock as the first highest.
  const std::pair<std::size_t, std::size_t> ranges[] = {{0, last},
                                                        {1, last - 1},
                                                        {41, last},
                                                        {kBlock, 2 * kBlock - 1},
                                                        {kBlock + 18, 4 * kBlock},
                                                        {2 * kBlock + 1, 3 * kBlock + 4},
                                                        {10, 20},
                                                        {kBlock - 1, kBlock},
                                                        {3 * kBlock + 6, last},
                                                        {5 * kBlock, last}};
  for (const auto& [first, lastPoint] : ranges) {
    for (const ByteBlocks* blocks : {&grown, &lagging}) {
      SCOPED_TRACE(testing::Message()
                   << first << ".." << lastPoint << (blocks == &grown ? " grown" : " lagging"));
      const auto lower = static_cast<double>(first);
      const auto upper = static_cast<double>(lastPoint);
      const RangeStatistics scanned = StatisticsOf(times, raw, 2, lower, upper);
      // The block path must equal the scan exactly, mean included, so its sums may not round
      // differently.
      const RangeStatistics summed = StatisticsOf(times, raw, *blocks, 2, lower, upper);
      const auto lowest = std::min_element(raw.begin() + first, raw.begin() + lastPoint + 1);
      const auto highest = std::max_element(raw.begin() + first, raw.begin() + lastPoint + 1);
      EXPECT_EQ(scanned.lowestPoint, static_cast<std::size_t>(lowest - raw.begin()));
      EXPECT_EQ(scanned.highestPoint, static_cast<std::size_t>(highest - raw.begin()));
      EXPECT_EQ(summed.count, scanned.count);
      EXPECT_EQ(summed.lowestPoint, scanned.lowestPoint);
      EXPECT_EQ(summed.highestPoint, scanned.highestPoint);
      EXPECT_EQ(summed.lowest, scanned.lowest);
      EXPECT_EQ(summed.highest, scanned.highest);
      EXPECT_EQ(summed.mean, scanned.mean);
      // Beacons out of limits: blocks wholly within, wholly outside and mixed.
      const LimitBytes limitTable[] = {{}, {95, 255}, {110, 140}, {160, 255}, {0, 2}, {0, 0, true}};
      for (const LimitBytes& limits : limitTable) {
        // The reference counts byte by byte through Outside, so the block path must agree with it
        // for every entry of the table.
        const auto outside = std::count_if(raw.begin() + first, raw.begin() + lastPoint + 1,
                                           [&](std::uint8_t byte) { return limits.Outside(byte); });
        EXPECT_EQ(StatisticsOf(times, raw, *blocks, 2, lower, upper, limits).outOfLimits,
                  static_cast<std::size_t>(outside))
            << int{limits.first} << ".." << int{limits.last};
      }
    }
  }
}

}  // namespace
}  // namespace tovrik
