// Texts of the record browser, the chart frame, the chart's category labels and tooltips;
// where the browser's keys move it.
#include "window/browser_text.h"
#include "session/load_plan.h"

#include <gtest/gtest.h>

namespace tovrik {
namespace {

// Positions read one-based over the total; a frame caption adds the unit in parentheses only when
// a unit is given.
TEST(BrowserTextTest, PositionAndFrameCaption) {
  EXPECT_EQ(PositionText(3, 120), "#3 / 120");
  EXPECT_EQ(PositionText(40000, 40000), "#40000 / 40000");
  EXPECT_EQ(FrameCaption("Batt Voltage", "V"), "Batt Voltage (V)");
  EXPECT_EQ(FrameCaption("Batt Voltage", ""), "Batt Voltage");
}

// Each value gets exactly two decimals, so -15 reads "-15.00", and the separator string takes the
// place of the decimal point: 7.45 with "," gives "7,45".
TEST(BrowserTextTest, ValuesWithTwoDecimalsAndTheGivenSeparator) {
  const struct {
    double value;
    const char* separator;
    const char* text;
  } cases[] = {
      {7.35, ".", "7.35"},  {7.45, ",", "7,45"},   {-15, ".", "-15.00"},
      {120, ".", "120.00"}, {-2.25, ".", "-2.25"}, {0, ".", "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ValueText(c.value, c.separator), c.text);
  }
}

// The label is whatever follows the date and its space, so "2018-12-22 20:15" gives "20:15";
// eleven characters or fewer leave nothing.
TEST(BrowserTextTest, RowLabelIsTheTimeOfTheReceiveTime) {
  const struct {
    const char* rxTime;
    const char* label;
  } cases[] = {
      {"2018-12-22 20:15:33", "20:15:33"},
      {"2018-12-22 20:15", "20:15"},
      {"2018-12-22 ", ""},  // 11 characters
      {"2018-12-22", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rxTime);
    EXPECT_EQ(RowLabel(c.rxTime), c.label);
  }
}

// Whole percent of read over total, 370 of 1000 giving 37; a total of zero reads "0 %" rather than
// dividing by zero.
TEST(BrowserTextTest, KissProgressIsTheShareRead) {
  EXPECT_EQ(KissProgressText(0, 1000), "0 %");
  EXPECT_EQ(KissProgressText(370, 1000), "37 %");
  EXPECT_EQ(KissProgressText(1000, 1000), "100 %");
  EXPECT_EQ(KissProgressText(10, 0), "0 %");
}

TEST(BrowserTextTest, ChartTipNamesRecordTimeValueAndUnit) {
  EXPECT_EQ(ChartTipText(12, "2025-06-01 14:02:07", "7.45", "V"),
            "#12  2025-06-01 14:02:07  7.45 V");
  // With no time and no unit the two-space separators stay but the space before the unit goes:
  // four spaces, none trailing.
  EXPECT_EQ(ChartTipText(1, "", "0.00", ""), "#1    0.00");
}

// Arrows step one, page keys ten, Home and End go to 1 and count, each clamped to that range; an
// empty load or any other key gives no target.
TEST(BrowserKeyTargetTest, StepsJumpsAndStopsAtTheEnds) {
  const struct {
    int key;
    qint64 position;
    qint64 count;
    std::optional<qint64> target;
  } cases[] = {
      {Qt::Key_Right, 5, 30, 6},
      {Qt::Key_Left, 5, 30, 4},
      {Qt::Key_PageDown, 5, 30, 15},
      {Qt::Key_PageUp, 15, 30, 5},
      {Qt::Key_Home, 17, 30, 1},
      {Qt::Key_End, 17, 30, 30},
      {Qt::Key_Right, 30, 30, 30},
      {Qt::Key_Left, 1, 30, 1},
      {Qt::Key_PageDown, 25, 30, 30},
      {Qt::Key_PageUp, 4, 30, 1},
      {Qt::Key_End, 1, 1, 1},
      {Qt::Key_Right, 1, 0, std::nullopt},
      {Qt::Key_Up, 5, 30, std::nullopt},
      {Qt::Key_A, 5, 30, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key << " from " << c.position << " of " << c.count);
    EXPECT_EQ(BrowserKeyTarget(c.key, c.position, c.count), c.target);
  }
}

}  // namespace
}  // namespace tovrik
