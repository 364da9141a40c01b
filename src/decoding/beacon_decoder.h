// Decodes one 46-byte TOVRIK beacon, an AX.25 UI frame, into a TelemetryRecord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "decoding/telemetry_record.h"

namespace tovrik {

inline constexpr std::size_t kBeaconLength = 46;

// The bytes of one frame, without the KISS command byte unless said otherwise.
using FrameBytes = std::span<const std::uint8_t>;

// Decodes `frame` (kBeaconLength bytes, offset 0 = first destination address byte).
// `lastRxTime` is the most recent receive time the reader saw; the record keeps its first
// 19 characters. Nothing in the frame is validated: any bytes decode.
TelemetryRecord DecodeBeacon(std::span<const std::uint8_t, kBeaconLength> frame,
                             std::string_view lastRxTime) noexcept;

// The same, decoding into a record in place (the readers decode straight into the store).
void DecodeBeaconInto(std::span<const std::uint8_t, kBeaconLength> frame,
                      std::string_view lastRxTime, TelemetryRecord& record) noexcept;

}  // namespace tovrik
