// Texts of the record browser, the chart frame and the chart's category labels.
#include "window/browser_text.h"

#include <gtest/gtest.h>

namespace tovrik {
namespace {

TEST(BrowserTextTest, PositionAndFrameCaption) {
  EXPECT_EQ(PositionText(3, 120), "#3 / 120");
  EXPECT_EQ(PositionText(40000, 40000), "#40000 / 40000");
  EXPECT_EQ(FrameCaption("Batt Voltage", "V"), "Batt Voltage (V)");
  EXPECT_EQ(FrameCaption("Batt Voltage", ""), "Batt Voltage");
}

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

TEST(BrowserTextTest, KissProgressIsTheShareRead) {
  EXPECT_EQ(KissProgressText(0, 1000), "0 %");
  EXPECT_EQ(KissProgressText(370, 1000), "37 %");
  EXPECT_EQ(KissProgressText(1000, 1000), "100 %");
  EXPECT_EQ(KissProgressText(10, 0), "0 %");
}

}  // namespace
}  // namespace tovrik
