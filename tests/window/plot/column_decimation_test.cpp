// Tests of drawing only the first, lowest, highest and last point of each pixel column.
#include "window/plot/column_decimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "decoding/channels.h"

namespace tovrik {
namespace {

// Holds one channel's samples as two parallel vectors, so `times[i]` is the receive time of byte
// `raw[i]`; the decimation under test takes them side by side the same way.
struct Series {
  std::vector<double> times;
  std::vector<std::uint8_t> raw;
};

// Irregular times in bursts (passes) with pauses between, random bytes, and sharp spikes.
Series RandomSeries(std::size_t count, unsigned seed) {
  // The fixed seed gives the same series on every run, so a failing case can be repeated exactly.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(100, 140);
  std::uniform_real_distribution<double> step(0.5, 4);
  Series s;
  double t = 1e9;
  for (std::size_t i = 0; i < count; ++i) {
    // Every 300th step (i = 299, 599, ...) is a pause of 5000, far longer than the gap of 600 used
    // below, so the series falls into passes of 300 points each.
    t += (i % 300 == 299) ? 5000 : step(random);
    s.times.push_back(t);
    // Ordinary bytes stay within 100..140, while i = 13, 1010 and 2007 give 0, 255 and 0, so those
    // spikes must be the extremes of their columns and must survive decimation.
    s.raw.push_back(static_cast<std::uint8_t>(i % 997 == 13 ? (i % 2 ? 0 : 255) : byte(random)));
  }
  return s;
}

// NaN values mark breaks in the line rather than points, so they are left out of the count of
// drawn points.
std::vector<double> RealValues(const PlotPoints& points) {
  std::vector<double> values;
  for (double v : points.values) {
    if (!std::isnan(v)) values.push_back(v);
  }
  return values;
}

TEST(DecimateColumns, KeepsTheLowestAndHighestPointOfEveryColumn) {
  const Series s = RandomSeries(50000, 7);
  const struct {
    double from, to;  // shares of the whole time span
    int columns;
  } cases[] = {{0, 1, 800}, {0, 1, 37}, {0.3, 0.31, 500}, {0.25, 0.75, 1}, {0.5, 0.5001, 1200}};
  const double first = s.times.front();
  const double span = s.times.back() - first;
  for (const auto& c : cases) {
    const double lower = first + c.from * span;
    const double upper = first + c.to * span;
    SCOPED_TRACE(::testing::Message() << c.from << ".." << c.to << " over " << c.columns);
    const PlotPoints points =
        DecimateColumns(s.times, s.raw, 0, lower, upper, c.columns, /*gap=*/600);
    ASSERT_EQ(points.keys.size(), points.values.size());
    EXPECT_TRUE(std::is_sorted(points.keys.begin(), points.keys.end()));
    // Brute force: the extremes of each column, and the points in view.
    const double width = (upper - lower) / c.columns;
    struct Extreme {
      int value;
      double time;
    };
    std::vector<Extreme> lowest(c.columns, {256, 0});
    std::vector<Extreme> highest(c.columns, {-1, 0});
    std::size_t inView = 0;
    for (std::size_t i = 0; i < s.times.size(); ++i) {
      const double t = s.times[i];
      if (t < lower || t > upper) continue;
      ++inView;
      const auto at =
          static_cast<std::size_t>(std::min(c.columns - 1.0, std::floor((t - lower) / width)));
      // The strict comparisons keep the earliest of equal extremes, so the test requires that
      // particular point's time among the drawn keys.
      if (s.raw[i] < lowest[at].value) lowest[at] = {s.raw[i], t};
      if (s.raw[i] > highest[at].value) highest[at] = {s.raw[i], t};
    }
    for (int column = 0; column < c.columns; ++column) {
      if (highest[column].value < 0) continue;
      for (const Extreme& extreme : {lowest[column], highest[column]}) {
        const auto key = std::find(points.keys.begin(), points.keys.end(), extreme.time);
        ASSERT_NE(key, points.keys.end())
            << "column " << column << " lost its peak " << extreme.value;
        EXPECT_EQ(points.values[key - points.keys.begin()],
                  ConvertChannel(0, static_cast<std::uint8_t>(extreme.value)));
      }
    }
    const std::size_t drawn = RealValues(points).size();
    // At most the first, lowest, highest and last point of each column, plus two more, which
    // matches the points beyond the view's edges kept in the next test.
    EXPECT_LE(drawn, 4 * static_cast<std::size_t>(c.columns) + 2) << "a few points per column";
    // `everyPoint` must be set exactly when nothing in view was dropped.
    EXPECT_EQ(points.everyPoint, drawn >= inView);
  }
}

TEST(DecimateColumns, BreaksTheLineOnlyAtPausesLongerThanTheGap) {
  // Two passes of three beacons, an hour apart.
  const std::vector<double> times = {0, 10, 20, 3620, 3630, 3640};
  const std::vector<std::uint8_t> raw = {3, 1, 2, 6, 4, 5};
  const auto nanCount = [](const PlotPoints& p) {
    return std::count_if(p.values.begin(), p.values.end(), [](double v) { return std::isnan(v); });
  };
  // With one column, both passes share it: first 0, lowest 10 (byte 1), highest 3620 (byte 6) and
  // last 3640, so 20 and 3630 drop out. Zoomed to 5..15, the points 0 and 20 beyond the edges are
  // kept as well.
  const struct {
    const char* name;
    double lower, upper, gap;
    int columns;
    std::vector<double> realKeys;
    long breaks;
  } cases[] = {
      {"sparse: one break between the passes",
       0,
       3640,
       600,
       1000,
       {0, 10, 20, 3620, 3630, 3640},
       1},
      {"no gap asked for (bars)", 0, 3640, 0, 1000, {0, 10, 20, 3620, 3630, 3640}, 0},
      {"a pass per column: the break between columns",
       0,
       3640,
       600,
       2,
       {0, 10, 20, 3620, 3630, 3640},
       1},
      {"both passes in one column: no break inside a pixel",
       0,
       3640,
       600,
       1,
       {0, 10, 3620, 3640},
       0},
      {"zoomed into the pause: the passes' ends, still apart", 100, 3000, 600, 500, {20, 3620}, 1},
      {"zoomed into a pass: the points beyond the edges", 5, 15, 600, 500, {0, 10, 20}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlotPoints points = DecimateColumns(times, raw, 1, c.lower, c.upper, c.columns, c.gap);
    std::vector<double> realKeys;
    // `keys` and `values` are parallel, so a key counts as drawn only where its value is a number.
    for (qsizetype i = 0; i < points.keys.size(); ++i) {
      if (!std::isnan(points.values[i])) realKeys.push_back(points.keys[i]);
    }
    EXPECT_EQ(realKeys, c.realKeys);
    EXPECT_EQ(nanCount(points), c.breaks);
  }
}

}  // namespace
}  // namespace tovrik
