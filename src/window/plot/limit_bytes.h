// A channel's limits as its raw bytes: every conversion rises with the byte, so the bytes
// within the limits are one run [first, last], and a beacon is out of limits when its byte
// lies outside it. Counting them needs one comparison a byte, block by block alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "config/value_limits.h"

namespace tovrik {

struct LimitBytes {
  std::uint8_t first = 0;  // the bytes within the limits: [first, last]
  std::uint8_t last = 255;
  bool noneWithin = false;  // no byte lies within them

  // Whether `byte` is out of limits: one unsigned comparison.
  bool Outside(std::uint8_t byte) const noexcept {
    return noneWithin ||
           static_cast<std::uint8_t>(byte - first) > static_cast<std::uint8_t>(last - first);
  }
};

// The bytes of `channel` within `limits`: for LIMITS_BATT_VOLTAGE=6.8,7.0,8.2,8.4 the
// bytes of 7.00 V to 8.20 V, [80, 104]. All bytes without limits.
LimitBytes LimitBytesOf(std::size_t channel, const ValueLimits& limits) noexcept;

// How many of `raw` lie outside `limits`.
std::size_t CountOutside(std::span<const std::uint8_t> raw, LimitBytes limits) noexcept;

}  // namespace tovrik
