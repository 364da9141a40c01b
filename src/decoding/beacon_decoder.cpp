// Decoding one beacon: see beacon_decoder.h.
#include "decoding/beacon_decoder.h"

namespace tovrik {

TelemetryRecord DecodeBeacon(std::span<const std::uint8_t, kBeaconLength> frame,
                             std::string_view lastRxTime, RecordTexts& texts) {
  TelemetryRecord record;
  // DecodeBeaconInto sets the call signs, on-board time and channel bytes but leaves the receive
  // time, so it is added next.
  DecodeBeaconInto(frame, texts, record);
  // The time goes into the load's receive-time texts; the record keeps only the index Add returns.
  record.SetRxTimeIndex(texts.rxTimes.Add(lastRxTime));
  return record;
}

}  // namespace tovrik
