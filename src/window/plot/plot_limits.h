// The limits of the seven channels as "conf.ini" sets them (LIMITS_BATT_VOLTAGE=...), and the
// settings that write them back.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "config/conf_text.h"
#include "config/value_limits.h"
#include "decoding/channels.h"

namespace tovrik {

using ChannelLimits = std::array<ValueLimits, kChannelCount>;

// The key of channel `channel`'s limits: "LIMITS_BATT_VOLTAGE".
const std::string& ChannelLimitsKey(std::size_t channel);

struct ConfLimits {
  ChannelLimits limits;
  // One line for each key whose value is no limits: «LIMITS_BATT_VOLTAGE=7,6.8,, in
  // /home/me/.config/tovrik-decoder/conf.ini is not four numbers rising from red low to red
  // high; that channel has no limits».
  std::vector<std::string> errors;
};

// The limits `values` set; a channel whose value is bad has none.
ConfLimits ChannelLimitsOf(const ConfValues& values);

// The settings that write `limits` into the user's file: a channel without limits loses its
// key, unless the file beside the program (`beside`) sets it, which an empty value then
// overrides.
std::vector<ConfSetting> LimitsConfSettings(const ChannelLimits& limits, const ConfValues& beside);

}  // namespace tovrik
