// The seven housekeeping channels of the beacon: captions, units, where each raw byte
// sits in the frame and how it converts to engineering units.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovrik {

inline constexpr std::size_t kChannelCount = 7;

struct Channel {
  std::string_view caption;
  std::string_view unit;
  std::size_t frameOffset;  // offset of the raw byte in the 46-byte AX.25 frame
};

inline constexpr std::array<Channel, kChannelCount> kChannels{{
    {"Batt Voltage", "V", 36},
    {"Batt Current", "mA", 37},
    {"3V3 Bus Current", "mA", 38},
    {"5V Bus Current", "mA", 39},
    {"COMM Temperature", "C", 40},
    {"EPS Temperature", "C", 41},
    {"Battery Temperature", "C", 42},
}};

// Converts the raw byte of channel `channel` (0..6) to engineering units.
constexpr double ConvertChannel(std::size_t channel, std::uint8_t raw) noexcept {
  const double r = raw;
  switch (channel) {
    case 0:
      return (r + 60) / 20;  // battery voltage, 0.05 V steps from 3.00 V
    case 1:
      return r;  // battery current in mA
    case 2:
    case 3:
      return 1000 * r / 40;  // bus currents, 25 mA steps
    default:
      return (r - 60) / 4;  // temperatures, 0.25 C steps from -15 C
  }
}

}  // namespace tovrik
