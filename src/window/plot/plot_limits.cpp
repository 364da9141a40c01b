// The limits of the seven channels in "conf.ini": see plot_limits.h.
#include "window/plot/plot_limits.h"

namespace tovrik {

const std::string& ChannelLimitsKey(std::size_t channel) {
  // The keys are built once, on the first call, from each channel's caption.
  static const std::array<std::string, kChannelCount> keys = [] {
    std::array<std::string, kChannelCount> made;
    for (std::size_t c = 0; c < kChannelCount; ++c) made[c] = LimitsKey(kChannels[c].caption);
    return made;
  }();
  return keys[channel];
}

ConfLimits ChannelLimitsOf(const ConfValues& values) {
  ConfLimits out;
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    const auto found = values.find(ChannelLimitsKey(c));
    if (found == values.end()) continue;
    // A valid value sets the channel's limits. Otherwise the channel keeps the default-constructed
    // ValueLimits, and one error line is added.
    if (const std::optional<ValueLimits> limits = ParseValueLimits(found->second.text)) {
      out.limits[c] = *limits;
      continue;
    }
    std::string error = ChannelLimitsKey(c) + "=" + found->second.text;
    // The origin is named only when one is known.
    if (!found->second.origin.empty()) error += " in " + found->second.origin;
    error += " is not four numbers rising from red low to red high; that channel has no limits";
    out.errors.push_back(std::move(error));
  }
  return out;
}

std::vector<ConfSetting> LimitsConfSettings(const ChannelLimits& limits, const ConfValues& beside) {
  std::vector<ConfSetting> settings;
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    const std::string& key = ChannelLimitsKey(c);
    std::optional<std::string> value;
    // A channel without limits gets no value, and so loses its key, unless the beside file sets
    // that key. In that case an empty value is written so that it overrides the beside file's
    // limits.
    if (!limits[c].empty() || beside.contains(key)) value = ValueLimitsText(limits[c]);
    settings.push_back({key, std::move(value)});
  }
  return settings;
}

}  // namespace tovrik
