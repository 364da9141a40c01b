// The plot-over-time window with loads: passes of different days, duplicates merged, the
// time-axis switch with the beacons left off it, and live records appended.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <cmath>

#include "plot_window_fixtures.h"

namespace tovrik {
namespace {

using testing::KissPass;
using testing::PlotWindowUnderTest;
using testing::ReadKiss;
using testing::ReadSatnogs;
using testing::SatnogsPass;
using testing::Seconds;

constexpr std::uint32_t kObcStart = 86400;  // 2000-01-02 12:00:00

QStringList TimeLabels(StackedTimePlot& plot) {
  QCPAxis* axis = plot.rowRect(plot.rowCount() - 1)->axis(QCPAxis::atBottom);
  return axis->tickVectorLabels().toList();
}

TEST(PlotOverTimeWindow, ShowsPassesOfDifferentDaysWithTheGapAndDatedLabels) {
  LoadState state;
  ReadKiss(state, KissPass("2018-12-22 20:15:33", 30, kObcStart));
  ReadKiss(state, KissPass("2024-03-10 09:40:03", 20, kObcStart + 100000));
  PlotWindowUnderTest t;
  t.Load(state, QStringLiteral("/data/pass2.kss"));
  EXPECT_EQ(t.window.windowTitle(), QStringLiteral("TOVRIK — plot over time — pass2.kss"));
  ASSERT_EQ(t.plot().rowCount(), 1u) << "Batt Voltage alone by default";
  EXPECT_EQ(t.window.series().size(), 50u);
  const QCPRange range = t.plot().timeRange();
  EXPECT_LT(range.lower, Seconds("2018-12-22 20:15:33"));
  EXPECT_GT(range.upper, Seconds("2024-03-10 09:46:23"));

  // The line breaks once, between the passes, and nowhere else.
  const QCPGraphDataContainer& data = *t.plot().rowGraph(0)->data();
  int breaks = 0;
  for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
    if (!std::isnan(it->value)) continue;
    ++breaks;
    EXPECT_GT(it->key, Seconds("2018-12-22 20:25:13"));
    EXPECT_LT(it->key, Seconds("2024-03-10 09:40:03"));
  }
  EXPECT_EQ(breaks, 1);

  const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
  const QStringList years = TimeLabels(t.plot());
  ASSERT_FALSE(years.isEmpty());
  for (const QString& label : years)
    EXPECT_TRUE(date.match(label).hasMatch()) << label.toStdString();
  EXPECT_EQ(t.plot().rowRect(0)->axis(QCPAxis::atBottom)->label(),
            QStringLiteral("Receive time (UTC)"));

  // Ten minutes of the first pass: times of day above its date.
  t.plot()
      .rowRect(0)
      ->axis(QCPAxis::atBottom)
      ->setRange(Seconds("2018-12-22 20:15:00"), Seconds("2018-12-22 20:25:00"));
  t.Settle();
  const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d(:\\d\\d)?\\n2018-12-22$"));
  const QStringList minutes = TimeLabels(t.plot());
  ASSERT_FALSE(minutes.isEmpty());
  for (const QString& label : minutes)
    EXPECT_TRUE(time.match(label).hasMatch()) << label.toStdString();
}

TEST(PlotOverTimeWindow, MergesAKissLogAndASatnogsExportOfTheSamePass) {
  // A KISS log of a pass, and an export of two stations that heard it a second before and two
  // seconds after the log.
  LoadState state;
  ReadKiss(state, KissPass("2024-03-10 09:41:03", 5, kObcStart));
  ReadSatnogs(state, SatnogsPass("2024-03-10 09:41:03", 5, kObcStart, -1) +
                         SatnogsPass("2024-03-10 09:41:03", 5, kObcStart, 2));
  ASSERT_EQ(state.RecordCount(), 15u);
  PlotWindowUnderTest t;
  t.Load(state);
  auto* merge = t.window.findChild<QCheckBox*>(QStringLiteral("mergeDuplicates"));
  ASSERT_TRUE(merge->isChecked()) << "on by default";
  const TimeSeries& series = t.window.series();
  ASSERT_EQ(series.size(), 5u) << "each transmission once";
  for (std::size_t i = 0; i < series.size(); ++i) {
    EXPECT_EQ(series.time(i), Seconds("2024-03-10 09:41:03") + 20 * static_cast<double>(i) - 1)
        << "at its earliest receive time";
    EXPECT_EQ(state.RxTime(state.Records[series.record(i)]),
              testing::RxTimeText(static_cast<std::int64_t>(series.time(i))));
  }
  EXPECT_TRUE(t.window.noteText().contains(QStringLiteral("10 duplicates merged")))
      << t.window.noteText().toStdString();
  EXPECT_EQ(t.plot().rowStatistics(0).count, 5u);

  merge->click();
  t.Settle();
  EXPECT_EQ(series.size(), 15u);
  EXPECT_FALSE(t.window.noteText().contains(QStringLiteral("merged")));
  EXPECT_EQ(t.plot().rowStatistics(0).count, 15u);
}

TEST(PlotOverTimeWindow, SwitchesToTheOnBoardTimeAndTellsWhichBeaconsAreLeftOff) {
  LoadState state;
  // A beacon before any time frame has no receive time; one with the clock's top bit set
  // has no on-board time.
  ReadKiss(state, testing::Concat({testing::KissDataFrame(testing::PassBeacon(kObcStart, 0)),
                                   KissPass("2024-03-10 09:41:03", 3, kObcStart + 20),
                                   testing::KissDataFrame(
                                       testing::Beacon({90, 0, 0, 0, 0, 0, 0}, 0xFFFFFFFF))}));
  ASSERT_EQ(state.RecordCount(), 5u);
  PlotWindowUnderTest t;
  t.Load(state);
  const TimeSeries& series = t.window.series();
  EXPECT_EQ(series.size(), 4u);
  EXPECT_EQ(series.record(0), 1u);
  EXPECT_EQ(t.window.noteText(), QStringLiteral("1 beacon without a receive time is not shown"));

  t.window.findChild<QRadioButton*>(QStringLiteral("onBoardAxis"))->click();
  t.Settle();
  EXPECT_EQ(series.axis(), TimeAxis::kOnBoard);
  // The three received in 2024 with a clock at 2000-01-02 would squeeze the pass into one
  // line: they are left off, and counted apart.
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series.record(0), 0u) << "the beacon without receive time has an on-board one";
  EXPECT_EQ(series.time(0), Seconds("2000-01-02 12:00:00"));
  EXPECT_EQ(t.window.noteText(),
            QStringLiteral("1 beacon without an on-board time is not shown. 3 beacons with an "
                           "implausible on-board time are not shown"));
  EXPECT_EQ(t.plot().rowRect(0)->axis(QCPAxis::atBottom)->label(), QStringLiteral("On-board time"));
  EXPECT_TRUE(t.plot().showingAll()) << "a new axis shows everything";
}

TEST(PlotOverTimeWindow, ChannelsChosenGetAPlotEachWithCaptionAndUnit) {
  LoadState state;
  ReadKiss(state, KissPass("2024-03-10 09:41:03", 4, kObcStart));
  PlotWindowUnderTest t;
  t.Load(state);
  auto* list = t.window.findChild<QListWidget*>(QStringLiteral("channelList"));
  list->item(4)->setCheckState(Qt::Checked);
  list->item(1)->setCheckState(Qt::Checked);
  t.Settle();
  ASSERT_EQ(t.plot().rowCount(), 3u);
  // Each value axis scaled to its data: 8 % of the span beside it, or 5 % of the value when
  // all values are equal.
  const struct {
    std::size_t channel;
    const char* caption;
    const char* unit;
    double lowest, highest;
  } rows[] = {{0, "Batt Voltage (V) · 4 beacons", "V", 7.0 - 0.012, 7.15 + 0.012},
              {1, "Batt Current (mA) · 4 beacons", "mA", 114, 126},
              {4, "COMM Temperature (C) · 4 beacons", "C", 10 - 0.06, 10.75 + 0.06}};
  for (std::size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(t.plot().rowChannel(row), rows[row].channel);
    EXPECT_TRUE(t.plot().rowCaption(row).startsWith(QString::fromUtf8(rows[row].caption)))
        << t.plot().rowCaption(row).toStdString();
    const QCPAxis* values = t.plot().rowRect(row)->axis(QCPAxis::atLeft);
    EXPECT_EQ(values->label(), QLatin1String(rows[row].unit));
    EXPECT_NEAR(values->range().lower, rows[row].lowest, 1e-9);
    EXPECT_NEAR(values->range().upper, rows[row].highest, 1e-9);
  }
}

TEST(PlotOverTimeWindow, FollowsRecordsAppendedLive) {
  LoadState state;
  ReadKiss(state, KissPass("2024-03-10 09:41:03", 3, kObcStart));
  PlotWindowUnderTest t;
  t.Load(state);
  const TimeSeries& series = t.window.series();

  // In time order: appended, and all stays in view.
  ReadKiss(state, KissPass("2024-03-10 09:42:03", 2, kObcStart + 60));
  t.window.AppendRecords(3);
  t.Settle();
  EXPECT_EQ(series.size(), 5u);
  EXPECT_TRUE(t.plot().showingAll());
  EXPECT_GT(t.plot().timeRange().upper, Seconds("2024-03-10 09:42:23"));

  // A station's copy of the first beacon, heard earlier, takes its place.
  ReadSatnogs(state, SatnogsPass("2024-03-10 09:41:03", 1, kObcStart, -5));
  t.window.AppendRecords(5);
  t.Settle();
  ASSERT_EQ(series.size(), 5u);
  EXPECT_EQ(series.record(0), 5u);
  EXPECT_EQ(series.time(0), Seconds("2024-03-10 09:40:58"));
  EXPECT_TRUE(t.window.noteText().contains(QStringLiteral("1 duplicate merged")));

  // A beacon from before the others: in its place by time.
  ReadKiss(state, KissPass("2024-03-10 09:30:00", 1, kObcStart - 1000));
  t.window.AppendRecords(6);
  t.Settle();
  ASSERT_EQ(series.size(), 6u);
  EXPECT_EQ(series.record(0), 6u);
  EXPECT_TRUE(std::is_sorted(series.times().begin(), series.times().end()));

  t.window.ClearLoad();
  t.Settle();
  EXPECT_EQ(series.size(), 0u);
  EXPECT_EQ(t.window.windowTitle(), QStringLiteral("TOVRIK — plot over time"));
}

// The main window may replace the store's records before it calls SetLoad again; reading
// the merger's old indices into the smaller store read past its end.
TEST(PlotOverTimeWindow, ReadsNothingPastAStoreReplacedBeforeItsNextLoad) {
  // The log's beacons were merged into the export's, which came after them in the store.
  LoadState state;
  ReadKiss(state, KissPass("2024-03-10 09:41:03", 5, kObcStart));
  ReadSatnogs(state, SatnogsPass("2024-03-10 09:41:03", 5, kObcStart, -1));
  PlotWindowUnderTest t;
  t.Load(state);
  ASSERT_EQ(t.window.series().record(1), 6u);
  // Now the store holds the log alone.
  state = LoadState();
  ReadKiss(state, KissPass("2024-03-10 09:41:03", 5, kObcStart));
  t.window.SetShownRecord(1);
  EXPECT_EQ(t.plot().markedTime(), std::optional<double>(Seconds("2024-03-10 09:41:23")));
  t.window.SetShownRecord(7);
  EXPECT_FALSE(t.plot().markedTime().has_value());
  t.window.AppendRecords(5);
  t.Settle();
  ASSERT_EQ(t.window.series().size(), 5u);
  EXPECT_EQ(t.window.series().record(1), 1u);
}

}  // namespace
}  // namespace tovrik
