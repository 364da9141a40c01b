// The limits of a channel's values in conf.ini: the key of a caption, reading and writing the
// four limits, and which band a value falls in.
#include "config/value_limits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tovrik {
namespace {

// The key is "LIMITS_" followed by the caption with letters in capitals and each space turned into
// an underscore; digits such as those of "3V3" stay as they are.
TEST(ValueLimits, KeyIsTheCaptionInCapitalsWithUnderscores) {
  EXPECT_EQ(LimitsKey("Batt Voltage"), "LIMITS_BATT_VOLTAGE");
  EXPECT_EQ(LimitsKey("3V3 Bus Current"), "LIMITS_3V3_BUS_CURRENT");
  EXPECT_EQ(LimitsKey("COMM Temperature"), "LIMITS_COMM_TEMPERATURE");
}

// A text parses only as four comma-separated fields in the order red low, yellow low, yellow high,
// red high, each one empty or a finite number with spaces around it allowed. The limits that are
// set must not fall, and empty fields are passed over, so ",8.4,,8.2" fails because 8.4 exceeds
// 8.2. An empty text reads like ",,,".
TEST(ValueLimits, ParsesFourFieldsAnyOfThemEmpty) {
  // An empty optional: a limit that is not set.
  const std::optional<double> none;
  const struct {
    std::string_view text;
    std::optional<ValueLimits> limits;
  } cases[] = {
      {"6.8,7.0,8.2,8.4", ValueLimits{6.8, 7.0, 8.2, 8.4}},
      {" 6.8, 7 ,8.2,8.4 ", ValueLimits{6.8, 7, 8.2, 8.4}},
      {",-10,45,", ValueLimits{none, -10, 45, none}},
      {"+1,,,", ValueLimits{1, none, none, none}},
      {",,,", ValueLimits{}},
      {"", ValueLimits{}},
      {"7,7,7,7", ValueLimits{7, 7, 7, 7}},  // equal limits still rise
      {"1e1,,,2e1", ValueLimits{10, none, none, 20}},
      // Not four numbers rising from red low to red high.
      {"7,6.8,,", std::nullopt},
      {",8.4,,8.2", std::nullopt},
      {"6.8,7.0,8.2", std::nullopt},
      {"6.8,7.0,8.2,8.4,9", std::nullopt},
      {"6,8,7.0,8.2,8.4", std::nullopt},  // a decimal comma
      {"6.8 V,7,8,9", std::nullopt},
      {"low,,,", std::nullopt},
      {"nan,,,", std::nullopt},
      {"inf,,,", std::nullopt},
      {"1e999,,,", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseValueLimits(c.text), c.limits);
  }
}

// Writing and reading back must give equal limits, even for 1e-7 + 0.1, which needs more digits
// than a short decimal. Numbers are written in shortest form, 7.0 as "7", and limits with none set
// are written as empty text rather than ",,,".
TEST(ValueLimits, TextReadsBackTheSame) {
  const std::optional<double> none;
  for (const ValueLimits& limits :
       {ValueLimits{6.8, 7.0, 8.2, 8.4}, ValueLimits{none, -10, 45, none},
        ValueLimits{0.1, none, none, 1e-7 + 0.1}, ValueLimits{}}) {
    const std::string text = ValueLimitsText(limits);
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseValueLimits(text), limits);
  }
  EXPECT_EQ(ValueLimitsText({6.8, 7, 8.2, 8.4}), "6.8,7,8.2,8.4");
  EXPECT_EQ(ValueLimitsText({none, 7, none, none}), ",7,,");
  EXPECT_EQ(ValueLimitsText({}), "");
}

TEST(ValueLimits, BandOfAValueWithTheLimitsThemselvesInside) {
  const std::optional<double> none;
  const ValueLimits all{6.8, 7.0, 8.2, 8.4};
  const ValueLimits yellowOnly{none, 7.0, 8.2, none};
  const ValueLimits redOnly{6.8, none, none, 8.4};
  const struct {
    const ValueLimits* limits;
    double value;
    LimitBand band;
  } cases[] = {
      {&all, 6.79, LimitBand::kRed},        {&all, 6.8, LimitBand::kYellow},
      {&all, 6.9, LimitBand::kYellow},      {&all, 7.0, LimitBand::kWithin},
      {&all, 8.2, LimitBand::kWithin},      {&all, 8.25, LimitBand::kYellow},
      {&all, 8.4, LimitBand::kYellow},      {&all, 8.41, LimitBand::kRed},
      {&yellowOnly, 2, LimitBand::kYellow}, {&yellowOnly, 9, LimitBand::kYellow},
      {&redOnly, 6.79, LimitBand::kRed},    {&redOnly, 7.5, LimitBand::kWithin},
      {&redOnly, 8.5, LimitBand::kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(BandOf(*c.limits, c.value), c.band);
  }
  // With no limits set, even a value as far out as -1e9 is within.
  EXPECT_EQ(BandOf(ValueLimits{}, -1e9), LimitBand::kWithin);
}

}  // namespace
}  // namespace tovrik
