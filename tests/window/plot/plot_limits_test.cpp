// Tests of the limits in the plot: the keys of the seven channels in conf.ini, the settings
// "Limits..." writes, the limits as raw bytes, and the beacons out of limits in view.
#include "window/plot/plot_limits.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "window/plot/limit_bytes.h"
#include "window/plot/range_statistics.h"

namespace tovrik {
namespace {

const std::optional<double> kNone;

TEST(PlotLimits, ReadsEachChannelsKeyAndNamesTheBadOnes) {
  const ConfValues values = ParseConf(
      "LIMITS_BATT_VOLTAGE=6.8,7.0,8.2,8.4\n"
      "LIMITS_3V3_BUS_CURRENT=,,500,\n"
      "LIMITS_COMM_TEMPERATURE=40,-10,,\n"  // not rising: no limits
      "LIMITS_NOT_A_CHANNEL=1,2,3,4\n",
      "/home/me/.config/tovrik-decoder/conf.ini");
  const ConfLimits read = ChannelLimitsOf(values);
  EXPECT_EQ(read.limits[0], (ValueLimits{6.8, 7.0, 8.2, 8.4}));
  EXPECT_EQ(read.limits[2], (ValueLimits{kNone, kNone, 500, kNone}));
  EXPECT_TRUE(read.limits[4].empty());
  for (const std::size_t c : {1, 3, 5, 6}) EXPECT_TRUE(read.limits[c].empty()) << c;
  ASSERT_EQ(read.errors.size(), 1u);
  EXPECT_EQ(read.errors[0],
            "LIMITS_COMM_TEMPERATURE=40,-10,, in /home/me/.config/tovrik-decoder/conf.ini is "
            "not four numbers rising from red low to red high; that channel has no limits");
}

TEST(PlotLimits, SettingsDropEmptyKeysUnlessTheFileBesideSetsThem) {
  ChannelLimits limits{};
  limits[0] = {6.8, 7.0, 8.2, 8.4};
  const ConfValues beside = ParseConf("LIMITS_EPS_TEMPERATURE=,,60,\n");
  const std::vector<ConfSetting> settings = LimitsConfSettings(limits, beside);
  ASSERT_EQ(settings.size(), kChannelCount);
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(settings[c].key, ChannelLimitsKey(c));
    if (c == 0) {
      EXPECT_EQ(settings[c].value, "6.8,7,8.2,8.4");
    } else if (c == 5) {
      EXPECT_EQ(settings[c].value, "");  // overrides the file beside the program
    } else {
      EXPECT_EQ(settings[c].value, std::nullopt);
    }
  }
}

// The bytes within the limits are exactly those whose values BandOf puts within them.
TEST(LimitBytes, AgreeWithTheBandOfEveryValue) {
  const ValueLimits cases[] = {
      {6.8, 7.0, 8.2, 8.4},
      {kNone, -10, 45, kNone},
      {kNone, kNone, kNone, 2000},
      {100, kNone, kNone, kNone},
      {7.01, 7.01, 7.02, 7.02},  // between two bytes: none within
      {},
  };
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    for (const ValueLimits& limits : cases) {
      SCOPED_TRACE(std::to_string(channel) + " " + ValueLimitsText(limits));
      const LimitBytes bytes = LimitBytesOf(channel, limits);
      std::vector<std::uint8_t> all(256);
      std::size_t outside = 0;
      for (int byte = 0; byte < 256; ++byte) {
        all[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(byte);
        const bool out = BandOf(limits, ConvertChannel(channel, static_cast<std::uint8_t>(byte))) !=
                         LimitBand::kWithin;
        EXPECT_EQ(bytes.Outside(static_cast<std::uint8_t>(byte)), out) << byte;
        outside += out;
      }
      EXPECT_EQ(CountOutside(all, bytes), outside);
    }
  }
  // Battery voltage (r + 60) / 20: 7.00 V is byte 80, 8.20 V byte 104.
  const LimitBytes battery = LimitBytesOf(0, {6.8, 7.0, 8.2, 8.4});
  EXPECT_EQ(battery.first, 80);
  EXPECT_EQ(battery.last, 104);
}

TEST(StatisticsOf, CountsTheBeaconsOutOfLimitsInView) {
  const std::vector<double> times = {10, 20, 30, 40, 50, 60};
  // Battery voltage: 6.75 (red), 6.90 (yellow), 7.50, 8.20 (on the limit), 8.45 (red), 7.00.
  const std::vector<std::uint8_t> raw = {75, 78, 90, 104, 109, 80};
  const LimitBytes limits = LimitBytesOf(0, {6.8, 7.0, 8.2, 8.4});
  const struct {
    double lower, upper;
    std::size_t outOfLimits;
  } cases[] = {{0, 100, 3}, {15, 45, 1}, {30, 40, 0}, {45, 70, 1}, {61, 70, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lower) + ".." + std::to_string(c.upper));
    EXPECT_EQ(StatisticsOf(times, raw, 0, c.lower, c.upper, limits).outOfLimits, c.outOfLimits);
  }
  EXPECT_EQ(StatisticsOf(times, raw, 0, 0, 100).outOfLimits, 0u);  // no limits
}

}  // namespace
}  // namespace tovrik
