// The chart: one category per record, labels every n categories above 40 records, bars or a
// line of the chosen channel.
#include "window/channel_chart.h"

#include <gtest/gtest.h>

#include <cmath>

#include "window/browser_text.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

LoadState StoreOf(int count) {
  LoadState state;
  for (int i = 0; i < count; ++i) {
    TelemetryRecord record;
    record.SetRxTime(testing::RxTimeAt(i));
    for (std::size_t c = 0; c < kChannelCount; ++c) record.Values[c] = 10.0 * c + i;
    state.Records.push_back(record);
  }
  return state;
}

struct Ticks {
  QVector<double> positions;
  QVector<QString> labels;
};

Ticks AxisTicks(ChannelChart& chart) {
  Ticks ticks;
  chart.xAxis->ticker()->generate(chart.xAxis->range(), QLocale(), u'g', 6, ticks.positions,
                                  nullptr, &ticks.labels);
  return ticks;
}

TEST(LabelStepTest, AutomaticUpTo40ThenRowsOver40HalvesToEven) {
  const struct {
    std::size_t rows;
    int step;
  } cases[] = {{0, 0},   {1, 0},   {40, 0},  {41, 1},      {59, 1},       {60, 2},
               {100, 2}, {120, 3}, {140, 4}, {12000, 300}, {200000, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    EXPECT_EQ(LabelStep(c.rows), c.step);
  }
}

class ChannelChartTest : public ::testing::Test {
 protected:
  ChannelChartTest() { chart.resize(657, 249); }
  ChannelChart chart;
};

TEST_F(ChannelChartTest, AboveFortyRowsEveryNthCategoryFromTheFirstCarriesTickAndTime) {
  const LoadState state = StoreOf(120);
  chart.Draw(state, 0, ChartStyle::kBars);
  const Ticks ticks = AxisTicks(chart);
  ASSERT_EQ(ticks.positions.size(), 40);
  for (qsizetype i = 0; i < ticks.positions.size(); ++i) {
    const auto category = static_cast<std::size_t>(1 + 3 * i);
    ASSERT_EQ(ticks.positions[i], static_cast<double>(category));
    ASSERT_EQ(ticks.labels[i].toStdString(), RowLabel(state.Records[category - 1].RxTime()));
  }

  chart.Draw(StoreOf(41), 0, ChartStyle::kBars);
  EXPECT_EQ(AxisTicks(chart).positions.size(), 41);
}

TEST_F(ChannelChartTest, UpToFortyRowsLabelsAreSpacedToFit) {
  chart.Draw(StoreOf(40), 0, ChartStyle::kBars);
  EXPECT_EQ(chart.categoryTicker().step(), 0);
  const Ticks many = AxisTicks(chart);
  ASSERT_GE(many.positions.size(), 2);
  EXPECT_LT(many.positions.size(), 40);  // 40 labels of "HH:MM:SS" do not fit side by side
  EXPECT_EQ(many.positions.front(), 1);
  EXPECT_EQ(many.labels.front(), "20:00:00");

  chart.Draw(StoreOf(3), 0, ChartStyle::kBars);
  EXPECT_EQ(AxisTicks(chart).labels, (QVector<QString>{"20:00:00", "20:00:01", "20:00:02"}));
}

TEST_F(ChannelChartTest, OneValuePerRecordOfTheChosenChannel) {
  chart.Draw(StoreOf(5), 2, ChartStyle::kBars);
  ASSERT_EQ(chart.bars()->data()->size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(chart.bars()->data()->at(i)->key, i + 1);
    EXPECT_EQ(chart.bars()->data()->at(i)->value, 20.0 + i);
  }
  EXPECT_TRUE(chart.xAxis->range().contains(1) && chart.xAxis->range().contains(5));
  EXPECT_TRUE(chart.yAxis->range().contains(0) && chart.yAxis->range().contains(24));
}

TEST_F(ChannelChartTest, BarsWithPenWidthOneOrLineWithPenWidthTwo) {
  const LoadState state = StoreOf(5);
  chart.Draw(state, 0, ChartStyle::kLine);
  EXPECT_TRUE(chart.line()->visible());
  EXPECT_FALSE(chart.bars()->visible());
  EXPECT_EQ(chart.line()->data()->size(), 5);
  EXPECT_EQ(chart.line()->pen().widthF(), 2);

  chart.Draw(state, 0, ChartStyle::kBars);
  EXPECT_TRUE(chart.bars()->visible());
  EXPECT_FALSE(chart.line()->visible());
  EXPECT_EQ(chart.bars()->data()->size(), 5);
  EXPECT_EQ(chart.bars()->pen().widthF(), 1);
}

// Thousands of categories share a few hundred pixel columns; one high value among low ones,
// in the middle of the categories of its column, must still show at its full height.
TEST_F(ChannelChartTest, ManyMoreCategoriesThanPixelsKeepEveryPeak) {
  constexpr int kCount = 5000;
  const auto withPeakAt = [](int peak) {
    LoadState state;
    for (int i = 1; i <= kCount; ++i) {
      TelemetryRecord record;
      record.Values[0] = i == peak ? 100 : 10;
      state.Records.push_back(record);
    }
    return state;
  };
  const auto columnOf = [&](int category) {
    return std::floor(chart.xAxis->coordToPixel(category) -
                      chart.xAxis->coordToPixel(chart.xAxis->range().lower));
  };
  chart.Draw(withPeakAt(kCount / 2), 0, ChartStyle::kBars);
  chart.toPixmap(chart.width(), chart.height());  // lays the axes out
  std::vector<int> sharing;
  for (int c = kCount / 2 - 50; c < kCount / 2 + 50; ++c) {
    if (columnOf(c) == columnOf(kCount / 2)) sharing.push_back(c);
  }
  ASSERT_GE(sharing.size(), 3u);
  const int peak = sharing[sharing.size() / 2];
  const LoadState state = withPeakAt(peak);

  for (const ChartStyle style : {ChartStyle::kBars, ChartStyle::kLine}) {
    SCOPED_TRACE(style == ChartStyle::kBars ? "bars" : "line");
    chart.Draw(state, 0, style);
    const QImage image = chart.toPixmap(chart.width(), chart.height()).toImage();
    const QColor pen =
        style == ChartStyle::kBars ? chart.bars()->pen().color() : chart.line()->pen().color();
    const auto painted = [&](double value) {
      std::vector<int> columns;
      const int y = static_cast<int>(chart.yAxis->coordToPixel(value));
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == pen) columns.push_back(x);
      }
      return columns;
    };
    const std::vector<int> high = painted(90);
    ASSERT_FALSE(high.empty());
    EXPECT_LE(high.back() - high.front(), 3);
    EXPECT_NEAR(high.front(), chart.xAxis->coordToPixel(peak), 3);
    if (style == ChartStyle::kBars) {  // the low bars fill the plot's width
      EXPECT_GT(painted(5).size(), 0.9 * chart.axisRect()->width());
    }
  }
}

TEST_F(ChannelChartTest, NoRecordsGiveEmptyAxes) {
  chart.Draw(StoreOf(120), 0, ChartStyle::kBars);
  chart.Draw(LoadState{}, 0, ChartStyle::kBars);
  EXPECT_TRUE(chart.bars()->data()->isEmpty());
  EXPECT_TRUE(chart.line()->data()->isEmpty());
  EXPECT_TRUE(AxisTicks(chart).positions.isEmpty());
}

}  // namespace
}  // namespace tovrik
