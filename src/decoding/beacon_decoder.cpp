// Decoding one beacon: see beacon_decoder.h.
#include "decoding/beacon_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "base/ax25_address.h"

namespace tovrik {
namespace {

// "DEST   -> SOURCE": the destination's call sign at offsets 0..5, the source's at 7..12.
// Put together in two words, in registers: characters stored one by one and then read back
// as a block stalled the processor on every beacon.
std::array<char, TelemetryRecord::kCallsignsLength> CallsignsOf(
    std::span<const std::uint8_t, kBeaconLength> frame) noexcept {
  std::array<char, TelemetryRecord::kCallsignsLength> callsigns;
  if constexpr (std::endian::native == std::endian::little) {
    const auto at = [&](std::size_t offset, int shift) {
      return std::uint64_t{static_cast<std::uint8_t>(kAx25AddressChars[frame[offset]])} << shift;
    };
    const std::uint64_t first = at(0, 0) | at(1, 8) | at(2, 16) | at(3, 24) | at(4, 32) |
                                at(5, 40) | std::uint64_t{' '} << 48 | std::uint64_t{'-'} << 56;
    const std::uint64_t second = std::uint64_t{'>'} | std::uint64_t{' '} << 8 | at(7, 16) |
                                 at(8, 24) | at(9, 32) | at(10, 40) | at(11, 48) | at(12, 56);
    std::memcpy(callsigns.data(), &first, sizeof first);
    std::memcpy(callsigns.data() + sizeof first, &second, sizeof second);
  } else {
    constexpr std::string_view kArrow = " -> ";
    for (std::size_t i = 0; i < kAx25CallLength; ++i) {
      callsigns[i] = kAx25AddressChars[frame[i]];
      callsigns[10 + i] = kAx25AddressChars[frame[kAx25AddressLength + i]];
    }
    std::copy(kArrow.begin(), kArrow.end(), callsigns.begin() + kAx25CallLength);
  }
  return callsigns;
}

}  // namespace

TelemetryRecord DecodeBeacon(std::span<const std::uint8_t, kBeaconLength> frame,
                             std::string_view lastRxTime) noexcept {
  TelemetryRecord record;
  DecodeBeaconInto(frame, lastRxTime, record);
  return record;
}

void DecodeBeaconInto(std::span<const std::uint8_t, kBeaconLength> frame,
                      std::string_view lastRxTime, TelemetryRecord& record) noexcept {
  record.SetCallsigns(CallsignsOf(frame));
  record.SetRxTime(lastRxTime);

  // On-board seconds since 2000-01-01 12:00:00, offsets 32..35, little-endian.
  const std::uint32_t seconds = std::uint32_t{frame[32]} | std::uint32_t{frame[33]} << 8 |
                                std::uint32_t{frame[34]} << 16 | std::uint32_t{frame[35]} << 24;
  record.SetObcSeconds(seconds < 0x80000000u ? std::optional(seconds) : std::nullopt);

  for (std::size_t i = 0; i < kChannelCount; ++i) {
    record.Values.raw[i] = frame[kChannels[i].frameOffset];
  }
}

}  // namespace tovrik
