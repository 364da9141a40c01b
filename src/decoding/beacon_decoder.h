// Decodes one 46-byte TOVRIK beacon, an AX.25 UI frame, into a TelemetryRecord.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "base/ax25_address.h"
#include "decoding/record_texts.h"
#include "decoding/telemetry_record.h"

namespace tovrik {

inline constexpr std::size_t kBeaconLength = 46;

// The bytes of one frame, without the KISS command byte unless said otherwise.
using FrameBytes = std::span<const std::uint8_t>;

// Decodes `frame` (kBeaconLength bytes, offset 0 = first destination address byte).
// `lastRxTime` is the most recent receive time the reader saw; the record keeps its first
// 19 characters. Its texts go into `texts`, its load's. Nothing in the frame is validated:
// any bytes decode.
TelemetryRecord DecodeBeacon(std::span<const std::uint8_t, kBeaconLength> frame,
                             std::string_view lastRxTime, RecordTexts& texts);

namespace beacon_detail {

// Ax25AddressChar of the eight bytes of a word at once: each byte halved, plus one where
// both its low bits are set. No sum carries into the next byte (at most 0x7F + 1).
constexpr std::uint64_t AddressCharsOf(std::uint64_t bytes) noexcept {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kBit0 = 0x0101010101010101ull;
  const std::uint64_t halved = bytes >> 1;
  return (halved & kLow7) + (bytes & halved & kBit0);
}

// "DEST   -> SOURCE": the destination's call sign at offsets 0..5, the source's at 7..12.
inline std::array<char, TelemetryRecord::kCallsignsLength> CallsignsOf(
    std::span<const std::uint8_t, kBeaconLength> frame) noexcept {
  std::array<char, TelemetryRecord::kCallsignsLength> callsigns;
  if constexpr (std::endian::native == std::endian::little) {
    // Two words of the frame, bytes 0..7 and 5..12, turned into characters in registers;
    // the bytes between the calls become the arrow.
    std::uint64_t first;
    std::uint64_t second;
    std::memcpy(&first, frame.data(), sizeof first);
    std::memcpy(&second, frame.data() + 5, sizeof second);
    constexpr std::uint64_t kSpaceDash = std::uint64_t{' '} << 48 | std::uint64_t{'-'} << 56;
    constexpr std::uint64_t kGreaterSpace = std::uint64_t{'>'} | std::uint64_t{' '} << 8;
    first = (AddressCharsOf(first) & 0x0000FFFFFFFFFFFFull) | kSpaceDash;
    second = (AddressCharsOf(second) & 0xFFFFFFFFFFFF0000ull) | kGreaterSpace;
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

}  // namespace beacon_detail

// The same, decoding into a record in place (the readers decode straight into the store).
// Inline: the readers call it for every beacon, right after making room for the record.
// Its receive time is left to the reader, which knows when the time changes.
inline void DecodeBeaconInto(std::span<const std::uint8_t, kBeaconLength> frame, RecordTexts& texts,
                             TelemetryRecord& record) {
  // The address bytes decide the call signs: when they repeat the last beacon's, so does
  // its index, and no character is worked out.
  std::uint64_t first;
  std::uint64_t second;
  std::memcpy(&first, frame.data(), sizeof first);
  std::memcpy(&second, frame.data() + 5, sizeof second);
  if (texts.lastAddress.valid && first == texts.lastAddress.first &&
      second == texts.lastAddress.second) {
    record.SetCallsignsIndex(texts.lastAddress.index);
  } else {
    const std::array<char, TelemetryRecord::kCallsignsLength> callsigns =
        beacon_detail::CallsignsOf(frame);
    const std::uint32_t index = texts.callsigns.Add({callsigns.data(), callsigns.size()});
    texts.lastAddress = {first, second, index, true};
    record.SetCallsignsIndex(index);
  }

  // On-board seconds since 2000-01-01 12:00:00, offsets 32..35, little-endian.
  const std::uint32_t seconds = std::uint32_t{frame[32]} | std::uint32_t{frame[33]} << 8 |
                                std::uint32_t{frame[34]} << 16 | std::uint32_t{frame[35]} << 24;
  record.SetObcSeconds(seconds < 0x80000000u ? std::optional(seconds) : std::nullopt);

  // The channel bytes sit side by side in the frame: one copy.
  static_assert([] {
    for (std::size_t i = 1; i < kChannelCount; ++i) {
      if (kChannels[i].frameOffset != kChannels[0].frameOffset + i) return false;
    }
    return true;
  }());
  std::memcpy(record.Values.raw.data(), frame.data() + kChannels[0].frameOffset, kChannelCount);
}

}  // namespace tovrik
