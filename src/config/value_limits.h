// The limits of a channel's values in "conf.ini": LIMITS_ and the channel's caption in
// capitals with spaces as "_", four numbers for red low, yellow low, yellow high and red
// high, any of them empty.
//   "LIMITS_BATT_VOLTAGE=6.8,7.0,8.2,8.4": below 6.8 red, below 7.0 yellow, above 8.2
//   yellow, above 8.4 red; "LIMITS_COMM_TEMPERATURE=,-10,45," yellow only
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrik {

struct ValueLimits {
  std::optional<double> redLow;
  std::optional<double> yellowLow;
  std::optional<double> yellowHigh;
  std::optional<double> redHigh;

  bool empty() const noexcept { return !redLow && !yellowLow && !yellowHigh && !redHigh; }
  // The values within limits lie in [low(), high()]: the yellow limit where there is one,
  // else the red one; none for no limit on that side.
  std::optional<double> low() const noexcept { return yellowLow ? yellowLow : redLow; }
  std::optional<double> high() const noexcept { return yellowHigh ? yellowHigh : redHigh; }
  friend bool operator==(const ValueLimits&, const ValueLimits&) = default;
};

// Where a value stands: within the limits, or in the yellow or red band beyond them. A value
// on a limit is still inside it.
enum class LimitBand { kWithin, kYellow, kRed };
LimitBand BandOf(const ValueLimits& limits, double value) noexcept;

// The key of a channel's limits: "3V3 Bus Current" -> "LIMITS_3V3_BUS_CURRENT".
std::string LimitsKey(std::string_view caption);

// The limits a value of the key gives: exactly four fields separated by ",", each empty or a
// number written with "." (spaces around it allowed), the numbers given rising or equal
// from red low to red high. An empty value is no limits. Nothing for anything else.
//   " 6.8, 7 ,8.2,8.4" -> {6.8, 7, 8.2, 8.4}   "" -> {}   "7,6.8,," -> nothing
std::optional<ValueLimits> ParseValueLimits(std::string_view text);

// The value to write for `limits`, read back the same by ParseValueLimits: "6.8,7,8.2,8.4",
// ",7,," ; empty for no limits.
std::string ValueLimitsText(const ValueLimits& limits);

}  // namespace tovrik
