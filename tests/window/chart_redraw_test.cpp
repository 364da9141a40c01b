// The chart's redraws and its dense columns: a channel switch or a "B" toggle shows what a
// fresh draw of the same records shows, and with more bars than pixel columns every column
// still reaches its extreme value, drawn where pointing at it finds its record.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "window/channel_chart.h"

namespace tovrik {
namespace {

constexpr int kTemperature = 5;  // (raw - 60) / 4: raw bytes below 60 read below zero

LoadState Varied(int count) {
  LoadState state;
  for (int i = 0; i < count; ++i) {
    TelemetryRecord record;
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      record.Values.raw[c] = static_cast<std::uint8_t>((i * 37 + 11 * static_cast<int>(c)) % 251);
    }
    state.Records.push_back(record);
  }
  return state;
}

std::vector<std::pair<double, double>> Points(const ChannelChart& chart) {
  std::vector<std::pair<double, double>> points;
  if (chart.style() == ChartStyle::kBars) {
    for (auto it = chart.bars()->data()->constBegin(); it != chart.bars()->data()->constEnd(); ++it)
      points.emplace_back(it->key, it->value);
  } else {
    for (auto it = chart.line()->data()->constBegin(); it != chart.line()->data()->constEnd(); ++it)
      points.emplace_back(it->key, it->value);
  }
  return points;
}

// Redraws step after step, live records arriving between some, against a fresh Draw of the
// same records where each ends; whatever points the hidden style kept from before.
TEST(ChartRedrawTest, SwitchesAndTogglesShowWhatAFreshDrawShows) {
  struct Step {
    int channel;
    ChartStyle style;
    int arriving = 0;  // records appended live before the step
  };
  constexpr ChartStyle kBars = ChartStyle::kBars;
  constexpr ChartStyle kLine = ChartStyle::kLine;
  const std::vector<std::vector<Step>> sequences = {
      {{1, kBars}},
      {{1, kLine}, {1, kBars}},
      {{kTemperature, kBars}, {0, kBars}},  // values below 0, then none
      {{0, kLine}, {kTemperature, kLine}, {kTemperature, kBars}},
      {{2, kLine}, {3, kBars}, {3, kLine}, {2, kLine}},
      // a style toggled back after the other took another channel or more records
      {{4, kLine}, {4, kBars}, {2, kBars}, {2, kLine}, {2, kBars}},
      {{4, kLine}, {4, kBars, 3}, {4, kLine}, {4, kLine, 7}, {4, kBars}, {4, kLine}},
      {{kTemperature, kLine, 1}, {0, kBars, 40}, {kTemperature, kLine}, {0, kLine}},
  };
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    LoadState state = Varied(300);
    ChannelChart redrawn;
    redrawn.resize(657, 249);
    redrawn.Draw(state, 4, ChartStyle::kBars);
    for (std::size_t k = 0; k < sequences[s].size(); ++k) {
      const Step step = sequences[s][k];
      SCOPED_TRACE(::testing::Message() << "sequence " << s << ", step " << k);
      if (step.arriving > 0) {
        const std::size_t first = state.Records.size();
        const LoadState more = Varied(static_cast<int>(first) + step.arriving);
        state.Records.insert(state.Records.end(), more.Records.begin() + first, more.Records.end());
        redrawn.Append(state, first);
      }
      redrawn.Redraw(state, step.channel, step.style);
      ChannelChart drawn;
      drawn.resize(657, 249);
      drawn.Draw(state, step.channel, step.style);
      EXPECT_EQ(Points(redrawn), Points(drawn));
      EXPECT_EQ(redrawn.bars()->visible(), step.style == kBars);
      EXPECT_EQ(redrawn.line()->visible(), step.style == kLine);
      EXPECT_EQ(redrawn.yAxis->range(), drawn.yAxis->range());
      EXPECT_EQ(redrawn.xAxis->range(), drawn.xAxis->range());
    }
  }
}

// One record with an extreme value among thousands at 20 C, at the first, middle or last bar
// of a pixel column: the column is drawn up (or down) to it, in its own column and no other,
// and pointing at that end names the record.
TEST(ChartRedrawTest, DenseColumnsKeepTheirExtremeWhereverItLies) {
  constexpr int kCount = 6000;
  constexpr std::uint8_t kLevel = 140;  // 20 C
  struct Case {
    const char* where;
    int place;  // among the bars of the column: 0 first, 1 middle, 2 last
    std::uint8_t raw;
  };
  const Case cases[] = {
      {"highest, first bar", 0, 255},   {"highest, middle bar", 1, 255},
      {"highest, last bar", 2, 255},    {"below zero, first bar", 0, 0},
      {"below zero, middle bar", 1, 0}, {"below zero, last bar", 2, 0},
  };
  LoadState state;
  state.Records.resize(kCount);
  for (TelemetryRecord& record : state.Records) record.Values.raw[kTemperature] = kLevel;
  ChannelChart chart;
  chart.resize(657, 249);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // The records of a column in the middle, laid out as the chart will be drawn.
    chart.Draw(state, kTemperature, ChartStyle::kBars);
    chart.replot();
    BarSeries::Columns columns = chart.bars()->PixelColumns();
    ASSERT_TRUE(columns.dense);
    const int column = BarSeries::ColumnOf(kCount / 2, columns);
    std::vector<std::size_t> sharing;
    for (int key = 1; key <= kCount; ++key) {
      if (BarSeries::ColumnOf(key, columns) == column) sharing.push_back(key - 1);
    }
    ASSERT_GE(sharing.size(), 3u);
    const std::size_t record = c.place == 0   ? sharing.front()
                               : c.place == 2 ? sharing.back()
                                              : sharing[sharing.size() / 2];
    LoadState peaked = state;
    peaked.Records[record].Values.raw[kTemperature] = c.raw;
    chart.Draw(peaked, kTemperature, ChartStyle::kBars);
    const QImage image = chart.toPixmap(chart.width(), chart.height()).toImage();
    columns = chart.bars()->PixelColumns();  // the value axis's labels may have moved it
    const int x = static_cast<int>(columns.first) +
                  BarSeries::ColumnOf(static_cast<double>(record + 1), columns);
    const double extreme = ConvertChannel(kTemperature, c.raw);
    const double level = ConvertChannel(kTemperature, kLevel);
    // A point of the column between the other bars' top and the extreme.
    const int y = static_cast<int>(chart.yAxis->coordToPixel(level + (extreme - level) * 0.9));
    const QColor pen = chart.bars()->pen().color();
    EXPECT_EQ(image.pixelColor(x, y), pen);
    EXPECT_NE(image.pixelColor(x - 1, y), pen);
    EXPECT_NE(image.pixelColor(x + 1, y), pen);
    EXPECT_EQ(chart.RecordAt(QPointF(x + 0.5, y)), record);
  }
}

}  // namespace
}  // namespace tovrik
