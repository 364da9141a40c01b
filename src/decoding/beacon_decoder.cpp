// Decoding one beacon: see beacon_decoder.h.
#include "decoding/beacon_decoder.h"

#include <algorithm>

#include "base/ax25_address.h"

namespace tovrik {

TelemetryRecord DecodeBeacon(std::span<const std::uint8_t, kBeaconLength> frame,
                             std::string_view lastRxTime) noexcept {
  TelemetryRecord record;
  DecodeBeaconInto(frame, lastRxTime, record);
  return record;
}

void DecodeBeaconInto(std::span<const std::uint8_t, kBeaconLength> frame,
                      std::string_view lastRxTime, TelemetryRecord& record) noexcept {
  // "DEST   -> SOURCE": the destination at offsets 0..6, the source at 7..13.
  const Ax25Address destination = ReadAx25Address(frame.first<kAx25AddressLength>());
  const Ax25Address source = ReadAx25Address(frame.subspan<7, kAx25AddressLength>());
  std::array<char, TelemetryRecord::kCallsignsLength> callsigns{};
  std::copy(destination.call.begin(), destination.call.end(), callsigns.begin());
  callsigns[6] = ' ';
  callsigns[7] = '-';
  callsigns[8] = '>';
  callsigns[9] = ' ';
  std::copy(source.call.begin(), source.call.end(), callsigns.begin() + 10);
  record.SetCallsigns(callsigns);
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
