#include "decoding/beacon_decoder.h"

namespace tovrik {
namespace {

// An AX.25 address character: the byte is the character code shifted left by one; odd
// bytes are halved with halves rounded to the even neighbour.
constexpr char AddressChar(std::uint8_t b) noexcept {
  unsigned code = b >> 1;
  if ((b & 1) != 0 && (code & 1) != 0) ++code;
  return static_cast<char>(code);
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
  std::array<char, TelemetryRecord::kCallsignsLength> callsigns{};
  for (std::size_t i = 0; i < 6; ++i) {
    callsigns[i] = AddressChar(frame[i]);           // destination, offsets 0..5
    callsigns[10 + i] = AddressChar(frame[7 + i]);  // source, offsets 7..12
  }
  callsigns[6] = ' ';
  callsigns[7] = '-';
  callsigns[8] = '>';
  callsigns[9] = ' ';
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
