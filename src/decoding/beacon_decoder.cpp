// Decoding one beacon: see beacon_decoder.h.
#include "decoding/beacon_decoder.h"

namespace tovrik {

TelemetryRecord DecodeBeacon(std::span<const std::uint8_t, kBeaconLength> frame,
                             std::string_view lastRxTime) noexcept {
  TelemetryRecord record;
  DecodeBeaconInto(frame, lastRxTime, record);
  return record;
}

}  // namespace tovrik
