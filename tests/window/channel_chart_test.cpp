// The chart: one category per record, labels every n categories above 40 records, bars or a
// line of the chosen channel; growing record by record as a live session feeds it; pointing,
// clicking, zooming and panning.
#include "window/channel_chart.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <set>

#include "window/browser_text.h"
#include "window_fixtures.h"

// Readable key ranges in test failures.
void PrintTo(const QCPRange& range, std::ostream* out) {
  *out << '[' << range.lower << ", " << range.upper << ']';
}

namespace tovrik {
namespace {

LoadState StoreOf(int count) {
  LoadState state;
  for (int i = 0; i < count; ++i) {
    TelemetryRecord record;
    state.texts.SetRxTime(record, testing::RxTimeAt(i));
    // Raw bytes 10 (c + 1) + i: channel 1, whose value is its raw byte, reads 20 + i.
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      record.Values.raw[c] = static_cast<std::uint8_t>(10 * (c + 1) + i);
    }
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
    ASSERT_EQ(ticks.labels[i].toStdString(), RowLabel(state.RxTime(state.Records[category - 1])));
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
  chart.Draw(StoreOf(5), 1, ChartStyle::kBars);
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
      record.Values.raw[1] = i == peak ? 100 : 10;  // channel 1 reads its raw byte
      state.Records.push_back(record);
    }
    return state;
  };
  const auto columnOf = [&](int category) {
    return std::floor(chart.xAxis->coordToPixel(category) -
                      chart.xAxis->coordToPixel(chart.xAxis->range().lower));
  };
  chart.Draw(withPeakAt(kCount / 2), 1, ChartStyle::kBars);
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
    chart.Draw(state, 1, style);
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

// What a chart shows, in the terms a comparison of two charts needs.
struct Shown {
  std::vector<std::pair<double, double>> bars, line;
  int step, tickCount;
  double rotation;
  QCPRange keys, values;
  Ticks ticks;
};

Shown WhatIsShown(ChannelChart& chart) {
  Shown shown;
  for (auto it = chart.bars()->data()->constBegin(); it != chart.bars()->data()->constEnd(); ++it)
    shown.bars.emplace_back(it->key, it->value);
  for (auto it = chart.line()->data()->constBegin(); it != chart.line()->data()->constEnd(); ++it)
    shown.line.emplace_back(it->key, it->value);
  shown.step = chart.categoryTicker().step();
  shown.tickCount = chart.categoryTicker().tickCount();
  shown.rotation = chart.xAxis->tickLabelRotation();
  shown.keys = chart.xAxis->range();
  shown.values = chart.yAxis->range();
  shown.ticks = AxisTicks(chart);
  return shown;
}

void ExpectSameChart(ChannelChart& grown, ChannelChart& drawn) {
  const Shown a = WhatIsShown(grown);
  const Shown b = WhatIsShown(drawn);
  EXPECT_EQ(a.bars, b.bars);
  EXPECT_EQ(a.line, b.line);
  EXPECT_EQ(a.step, b.step);
  EXPECT_EQ(a.tickCount, b.tickCount);
  EXPECT_EQ(a.rotation, b.rotation);
  EXPECT_EQ(a.keys, b.keys);
  EXPECT_EQ(a.values, b.values);
  EXPECT_EQ(a.ticks.positions, b.ticks.positions);
  EXPECT_EQ(a.ticks.labels, b.ticks.labels);
}

// A live session grows the chart record by record or a few at a time; at every size it must
// be the chart a full Draw of the same records gives, across the label-step boundaries
// (40/41, 59/60, 99/100) and with values below zero arriving late.
TEST(ChannelChartGrowthTest, AppendingGivesTheChartDrawnAtOnce) {
  const std::vector<std::vector<std::size_t>> growths = {
      {130}, {1, 1, 1, 37, 1, 19, 1, 39, 1, 30}, {41, 18, 1, 70}};
  for (const ChartStyle style : {ChartStyle::kBars, ChartStyle::kLine}) {
    for (const auto& growth : growths) {
      SCOPED_TRACE(::testing::Message() << (style == ChartStyle::kBars ? "bars" : "line")
                                        << ", first step " << growth.front());
      ChannelChart grown;
      grown.resize(657, 249);
      LoadState partial;
      grown.Draw(partial, 5, style);
      for (const std::size_t step : growth) {
        const std::size_t first = partial.Records.size();
        for (std::size_t i = first; i < first + step; ++i) {
          TelemetryRecord record;
          partial.texts.SetRxTime(record, testing::RxTimeAt(static_cast<int>(i)));
          // EPS temperature: rising, then falling below zero
          record.Values.raw[5] = static_cast<std::uint8_t>(i > 100 ? (200 - i) % 60 : 60 + i);
          partial.Records.push_back(record);
        }
        grown.Append(partial, first);
        ChannelChart drawn;
        drawn.resize(657, 249);
        drawn.Draw(partial, 5, style);
        SCOPED_TRACE(partial.Records.size());
        ExpectSameChart(grown, drawn);
      }
    }
  }
}

TEST_F(ChannelChartTest, AppendKeepsAZoomedViewAndRedrawsWhatItDoesNotContinue) {
  LoadState state = StoreOf(100);
  chart.Draw(state, 0, ChartStyle::kBars);
  chart.xAxis->setRange(10.5, 30.5);
  state.Records.push_back(state.Records.back());
  chart.Append(state, 100);
  EXPECT_EQ(chart.xAxis->range(), QCPRange(10.5, 30.5));
  EXPECT_EQ(chart.bars()->data()->size(), 101);

  // Appending from anywhere but the chart's end cannot continue it: it is drawn anew.
  const LoadState other = StoreOf(20);
  chart.Append(other, 5);
  EXPECT_EQ(chart.bars()->data()->size(), 20);
  EXPECT_EQ(chart.xAxis->range(), QCPRange(0.5, 20.5));
}

// Pointing at the chart: where the bars are a few pixels wide, where thousands of them share
// the pixel columns, and on a line.
TEST_F(ChannelChartTest, RedrawKeepsTheCategoriesOfItsRecordsAndTakesThoseOfOthers) {
  const LoadState five = StoreOf(5);
  chart.Draw(five, 0, ChartStyle::kBars);
  chart.Redraw(five, 1, ChartStyle::kLine);
  ASSERT_EQ(chart.line()->data()->size(), 5);
  EXPECT_EQ(chart.line()->data()->at(4)->value, 24);
  EXPECT_EQ(chart.categoryTicker().categoryCount(), 5u);
  EXPECT_EQ(chart.categoryTicker().text(4), testing::RxTimeAt(4));

  chart.Redraw(StoreOf(8), 1, ChartStyle::kBars);  // not one category per record: anew
  ASSERT_EQ(chart.categoryTicker().categoryCount(), 8u);
  EXPECT_EQ(chart.categoryTicker().text(7), testing::RxTimeAt(7));
  EXPECT_EQ(chart.bars()->data()->size(), 8);
}

class ChartPointingTest : public ChannelChartTest {
 protected:
  QPointF At(double key, double value) const {
    return {chart.xAxis->coordToPixel(key), chart.yAxis->coordToPixel(value)};
  }
  void DrawAndLayOut(const LoadState& state, ChartStyle style) {
    chart.Draw(state, 1, style);
    chart.replot();  // lays the axes out
  }
};

TEST_F(ChartPointingTest, ABarIsItsRecordFromBaseToValue) {
  const LoadState state = StoreOf(5);  // channel 1: 20, 21, ..., 24
  DrawAndLayOut(state, ChartStyle::kBars);
  const struct {
    const char* where;
    QPointF pos;
    std::optional<std::size_t> record;
  } cases[] = {
      {"middle of bar 3", At(3, 10), 2},
      {"top of bar 5", At(5, 24), 4},
      {"near the left edge of bar 1", At(1 - 0.38, 1), 0},
      {"gap between bars 2 and 3", At(2.5, 10), std::nullopt},
      {"above bar 3", At(3, 24.5), std::nullopt},
      {"left of the plot", QPointF(1, At(1, 10).y()), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(chart.RecordAt(c.pos), c.record);
  }
}

TEST_F(ChartPointingTest, ALinePointIsItsRecordWithinAFewPixels) {
  DrawAndLayOut(StoreOf(5), ChartStyle::kLine);
  EXPECT_EQ(chart.RecordAt(At(2, 21) + QPointF(3, -3)), 1u);
  EXPECT_EQ(chart.RecordAt(At(2, 21) + QPointF(0, 15)), std::nullopt);
  EXPECT_EQ(chart.RecordAt(At(4.5, 23.5)), std::nullopt);  // between two points
}

// Above the chart's width in bars, each pixel column is drawn as one line up to the farthest
// value among its bars: pointing at the top of that line is pointing at that record, and
// anywhere in a column finds one of the column's own records.
TEST_F(ChartPointingTest, WithMoreBarsThanPixelsAColumnIsItsRecords) {
  constexpr int kCount = 6000;
  constexpr int kPeak = 3001;  // record index
  LoadState state = StoreOf(kCount);
  for (int i = 0; i < kCount; ++i) state.Records[static_cast<std::size_t>(i)].Values.raw[1] = 10;
  state.Records[kPeak].Values.raw[1] = 100;
  DrawAndLayOut(state, ChartStyle::kBars);
  const BarSeries::Columns columns = chart.bars()->PixelColumns();
  ASSERT_TRUE(columns.dense);
  const int peakColumn = chart.bars()->ColumnOf(kPeak + 1, columns);
  const double peakX = columns.first + peakColumn + 0.5;  // where its line is drawn

  EXPECT_EQ(chart.RecordAt(QPointF(peakX, chart.yAxis->coordToPixel(99))), kPeak);
  for (const double x : {peakX - 40, peakX, peakX + 73}) {
    SCOPED_TRACE(x);
    const std::optional<std::size_t> low = chart.RecordAt(QPointF(x, chart.yAxis->coordToPixel(5)));
    ASSERT_TRUE(low.has_value());
    const int column = chart.bars()->ColumnOf(static_cast<double>(*low + 1), columns);
    EXPECT_LE(std::abs(column - static_cast<int>(std::floor(x - columns.first))), 1);
  }
}

TEST_F(ChartPointingTest, TooltipOverABarNamesItsRecordAndElsewhereTheChartsOwn) {
  LoadState state = StoreOf(5);
  state.texts.SetRxTime(state.Records[2], "2025-06-01 14:02:07");
  chart.setToolTip(QStringLiteral("graphical value"));
  chart.show();
  DrawAndLayOut(state, ChartStyle::kBars);
  const auto tipAt = [&](QPointF pos) {
    QHelpEvent help(QEvent::ToolTip, pos.toPoint(), chart.mapToGlobal(pos.toPoint()));
    QCoreApplication::sendEvent(&chart, &help);
    return QToolTip::text();
  };
  EXPECT_EQ(tipAt(At(3, 10)),
            QStringLiteral("#3  2025-06-01 14:02:07  22") + QLocale().decimalPoint() + "00 mA");
  EXPECT_EQ(tipAt(At(3.5, 10)), "graphical value");
  QToolTip::hideText();
}

TEST_F(ChartPointingTest, ClickingABarChoosesItsRecordAndDraggingDoesNot) {
  DrawAndLayOut(StoreOf(5), ChartStyle::kBars);
  QSignalSpy clicked(&chart, &ChannelChart::recordClicked);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, At(4, 5).toPoint());
  ASSERT_EQ(clicked.size(), 1);
  EXPECT_EQ(clicked[0][0].value<std::size_t>(), 3u);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, At(4.5, 5).toPoint());  // between bars
  EXPECT_EQ(clicked.size(), 1);
}

// The wheel zooms the categories about the cursor, dragging pans them, neither leaves the
// records; a double click shows them all.
TEST_F(ChannelChartTest, WheelZoomsDragPansDoubleClickShowsAll) {
  chart.Draw(StoreOf(200), 0, ChartStyle::kBars);
  chart.replot();
  const QCPRange all = chart.xAxis->range();
  const QCPRange values = chart.yAxis->range();
  const QPointF middle = chart.axisRect()->rect().center();
  const auto wheel = [&](int steps) {
    QWheelEvent event(middle, chart.mapToGlobal(middle), {}, QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&chart, &event);
  };
  const auto drag = [&](double dx) {
    const QPoint from = middle.toPoint();
    const QPoint to = from + QPoint(static_cast<int>(dx), 0);
    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, chart.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &move);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
  };

  wheel(4);
  const QCPRange zoomed = chart.xAxis->range();
  EXPECT_LT(zoomed.size(), all.size() * 0.6);
  EXPECT_NEAR(zoomed.center(), all.center(), 1);
  EXPECT_EQ(chart.yAxis->range(), values);  // the values stay put

  drag(-50);  // the categories move left: later records come into view
  EXPECT_GT(chart.xAxis->range().lower, zoomed.lower);
  EXPECT_NEAR(chart.xAxis->range().size(), zoomed.size(), 1e-9);
  drag(10000);  // no further than the first record
  EXPECT_EQ(chart.xAxis->range().lower, all.lower);
  EXPECT_NEAR(chart.xAxis->range().size(), zoomed.size(), 1e-9);

  wheel(-20);  // zooming out stops at all records
  EXPECT_EQ(chart.xAxis->range(), all);
  wheel(60);  // zooming in stops at a few
  EXPECT_NEAR(chart.xAxis->range().size(), kFewestShownCategories, 1e-9);

  QTest::mouseDClick(&chart, Qt::LeftButton, {}, middle.toPoint());
  EXPECT_EQ(chart.xAxis->range(), all);
}

// Zoomed in on a long load, the labels are spaced by the categories in view, as a load of
// that many would space them; they stay upright.
TEST_F(ChannelChartTest, ZoomedInTheLabelsFollowTheCategoriesInView) {
  chart.Draw(StoreOf(12000), 0, ChartStyle::kBars);
  ASSERT_EQ(chart.categoryTicker().step(), 300);
  const struct {
    double lower, upper;
    double spacing;
  } cases[] = {{1000.5, 1100.5, 2}, {1000.5, 1240.5, 6}, {1000.5, 1030.5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.upper - c.lower);
    chart.xAxis->setRange(c.lower, c.upper);
    const Ticks ticks = AxisTicks(chart);
    ASSERT_GE(ticks.positions.size(), 2);
    EXPECT_EQ(ticks.positions[1] - ticks.positions[0], c.spacing);
    EXPECT_EQ(chart.xAxis->tickLabelRotation(), -90);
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
