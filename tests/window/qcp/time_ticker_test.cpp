// The date-time axis: the label format that follows the tick spacing.
#include "window/qcp/time_ticker.h"

#include <gtest/gtest.h>

namespace tovrik {
namespace {

TEST(TimeTicker, LabelsFollowTheTickSpacing) {
  const struct {
    double step;
    const char* format;
  } cases[] = {
      {30.436875 * 86400, "yyyy-MM-dd"},  // a month
      {86400, "yyyy-MM-dd"},
      {43200, "HH:mm\nyyyy-MM-dd"},
      {3600, "HH:mm\nyyyy-MM-dd"},
      {60, "HH:mm\nyyyy-MM-dd"},
      {150, "HH:mm:ss\nyyyy-MM-dd"},  // 07:12:30 is no 07:12
      {30, "HH:mm:ss\nyyyy-MM-dd"},
      {1, "HH:mm:ss\nyyyy-MM-dd"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeTickFormat(c.step), QLatin1String(c.format)) << c.step;
}

}  // namespace
}  // namespace tovrik
