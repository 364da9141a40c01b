// A channel's limits as its raw bytes: see limit_bytes.h.
#include "window/plot/limit_bytes.h"

#include "decoding/channels.h"

namespace tovrik {
namespace {

// Checks at compile time that, for every channel, each byte converts to a strictly larger value
// than the byte before it.
constexpr bool AllConversionsRise() {
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    for (int byte = 1; byte < 256; ++byte) {
      if (ConvertChannel(c, static_cast<std::uint8_t>(byte)) <=
          ConvertChannel(c, static_cast<std::uint8_t>(byte - 1))) {
        return false;
      }
    }
  }
  return true;
}
static_assert(AllConversionsRise(), "the bytes within limits are one run only when they rise");

}  // namespace

LimitBytes LimitBytesOf(std::size_t channel, const ValueLimits& limits) noexcept {
  // A first of 256 means no byte within the limits has been found yet.
  int first = 256;
  int last = -1;
  for (int byte = 0; byte < 256; ++byte) {
    const double value = ConvertChannel(channel, static_cast<std::uint8_t>(byte));
    if (BandOf(limits, value) != LimitBand::kWithin) continue;
    if (first > 255) first = byte;
    last = byte;
  }
  // When no byte is within the limits, first and last are left at 0, and noneWithin alone carries
  // the answer.
  if (last < 0) return {0, 0, true};
  return {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last), false};
}

std::size_t CountOutside(std::span<const std::uint8_t> raw, LimitBytes limits) noexcept {
  if (limits.noneWithin) return raw.size();
  // The full run [0, 255] means there are no limits, so the loop is skipped.
  if (limits.first == 0 && limits.last == 255) return 0;  // no limits
  const auto first = limits.first;
  const auto width = static_cast<std::uint8_t>(limits.last - limits.first);
  std::size_t count = 0;
  // The subtraction wraps below first. For [80, 104] the width is 24: byte 79 gives 255 and byte
  // 105 gives 25, both outside, while byte 90 gives 10, which is within.
  for (const std::uint8_t byte : raw) count += static_cast<std::uint8_t>(byte - first) > width;
  return count;
}

}  // namespace tovrik
