// Tests of the plot window's texts: statistics, tooltips, counts.
#include "window/plot/plot_texts.h"

#include <gtest/gtest.h>

namespace tovrik {
namespace {

// Zero gives an empty string, so nothing joins the note; one takes the singular with "is", more
// take "beacons ... are", and the axis picks "a receive time" or "an on-board time".
TEST(PlotTexts, CountTheBeaconsLeftOffAndMerged) {
  EXPECT_EQ(LeftOffText(0, TimeAxis::kReceive), QString());
  EXPECT_EQ(LeftOffText(1, TimeAxis::kReceive),
            QStringLiteral("1 beacon without a receive time is not shown"));
  EXPECT_EQ(LeftOffText(12, TimeAxis::kReceive),
            QStringLiteral("12 beacons without a receive time are not shown"));
  EXPECT_EQ(LeftOffText(3, TimeAxis::kOnBoard),
            QStringLiteral("3 beacons without an on-board time are not shown"));
  EXPECT_EQ(MergedText(0), QString());
  EXPECT_EQ(MergedText(1), QStringLiteral("1 duplicate merged"));
  EXPECT_EQ(MergedText(40), QStringLiteral("40 duplicates merged"));
}

TEST(PlotTexts, CaptionAndTooltipTellValuesWithUnitsAndTimes) {
  RangeStatistics stats;
  stats.count = 120;
  stats.lowest = 7.0;
  stats.highest = 7.85;
  stats.mean = 7.405;
  // The two numbers are the Unix seconds of the lowest and the highest value, shown as UTC date
  // and time 40 s apart; the last argument is the decimal sign, so the mean 7.405 comes out with
  // two decimals as 7,41.
  EXPECT_EQ(CaptionWithStatistics(0, stats, 1545509733, 1545509773, QStringLiteral(",")),
            QStringLiteral("Batt Voltage (V) · 120 beacons · min 7,00 V at 2018-12-22 20:15:33 · "
                           "mean 7,41 V · max 7,85 V at 2018-12-22 20:16:13"));
  // A count of zero drops every statistic and tells only that the view is empty.
  EXPECT_EQ(CaptionWithStatistics(4, RangeStatistics{}, 0, 0, QStringLiteral(".")),
            QStringLiteral("COMM Temperature (C) · no beacons in view"));
  EXPECT_EQ(
      PointTipText(12, "2018-12-22 20:15:33", "2000-01-02 12:00:00", 5, -2.25, QStringLiteral(".")),
      QStringLiteral("#12\nreceived 2018-12-22 20:15:33 UTC\non board 2000-01-02 12:00:00\n"
                     "EPS Temperature -2.25 C"));
  // Empty time texts read "none", and a whole value still gets two decimals.
  EXPECT_EQ(PointTipText(1, "", "", 1, 120, QStringLiteral(".")),
            QStringLiteral("#1\nreceived none UTC\non board none\nBatt Current 120.00 mA"));
  EXPECT_EQ(PlotWindowTitle(QStringLiteral("pass1.kss")),
            QStringLiteral("TOVRIK — plot over time — pass1.kss"));
  EXPECT_EQ(PlotWindowTitle({}), QStringLiteral("TOVRIK — plot over time"));
}

}  // namespace
}  // namespace tovrik
