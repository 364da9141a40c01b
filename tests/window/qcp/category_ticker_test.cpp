// The category axis: how far apart its labels stand for a number of categories.
#include "window/qcp/category_ticker.h"

#include <gtest/gtest.h>

namespace tovrik {
namespace {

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

}  // namespace
}  // namespace tovrik
