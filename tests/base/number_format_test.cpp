// Tests of the number texts: fixed decimals with halves away from zero, and halves to even.
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovrik {
namespace {

// Each case pairs a value and a count of decimals with the exact text FormatFixed must return; no
// separator is passed, so these texts use a point.
struct FixedCase {
  double value;
  int decimals;
  std::string_view text;
};

// Halves go away from zero, judged on the 15-digit decimal form, not the binary value.
constexpr FixedCase kFixedCases[] = {
    {7.35, 1, "7.4"},
    {7.05, 1, "7.1"},
    {21.25, 1, "21.3"},
    {21.75, 1, "21.8"},
    {-2.25, 1, "-2.3"},
    {-2.25, 2, "-2.25"},
    {0.25, 1, "0.3"},
    {1000, 1, "1000.0"},
    {0, 1, "0.0"},
    {-0.0, 2, "0.00"},
    {-0.04, 1, "0.0"},
    {0.05, 1, "0.1"},
    {0.049, 1, "0.0"},
    {99.95, 1, "100.0"},
    {-99.95, 1, "-100.0"},
    {9.995, 2, "10.00"},
    {-15, 2, "-15.00"},
    {48.75, 2, "48.75"},
    {1.005, 2, "1.01"},
    {2.675, 2, "2.68"},
    {120, 1, "120.0"},
    {12345.678, 0, "12346"},
    {0.5, 0, "1"},
    {-0.5, 0, "-1"},
    {1e20, 1, "100000000000000000000.0"},
    {1.23456789012345678, 2, "1.23"},
    {0.1 + 0.2, 9, "0.300000000"},
};

// 2.675 and 1.005 are stored in binary just below the half, so rounding the binary value would
// give 2.67 and 1.00; the expected 2.68 and 1.01 show the decimal form decides. A result that
// rounds to zero loses its sign: -0.04 gives "0.0" and -0.0 gives "0.00".
TEST(FormatFixed, RoundsHalvesAwayFromZeroOnTheDecimalForm) {
  for (const auto& c : kFixedCases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals << " decimals");
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text);
  }
}

// The third argument replaces the point as the separator. NaN and infinities are written as words,
// with the minus kept for negative infinity.
TEST(FormatFixed, UsesTheGivenSeparatorAndNamesNonFiniteValues) {
  EXPECT_EQ(FormatFixed(7.35, 1, ","), "7,4");
  EXPECT_EQ(FormatFixed(-2.25, 2, ","), "-2,25");
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 1), "NaN");
  EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 1), "-Inf");
}

// Values built by division are checked too: 60/40.0 is 1.5 and goes to 2, 100/40.0 is 2.5 and goes
// to 2, and 59/40.0 is 1.475 and goes to 1. Negative halves go to the even neighbour as well, so
// -2.5 gives -2.
TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
  const struct {
    double value, rounded;
  } cases[] = {{0.5, 0},    {1.5, 2},   {2.5, 2},       {3.5, 4},        {45.5, 46},    {46.5, 46},
               {45.49, 45}, {2.51, 3},  {-0.5, 0},      {-1.5, -2},      {-2.5, -2},    {1.0, 1},
               {32.5, 32},  {33.5, 34}, {60 / 40.0, 2}, {100 / 40.0, 2}, {59 / 40.0, 1}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace tovrik
