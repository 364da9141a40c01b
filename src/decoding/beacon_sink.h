// Where decoded beacons go besides the load's store: the session's log, sharing. The KISS
// stream decoder hands each sink every beacon it appends, with its receive time and the
// frame it came from, and every frame that set the receive time.
#pragma once

#include <string_view>

#include "decoding/beacon_decoder.h"
#include "decoding/telemetry_record.h"

namespace tovrik {

// One beacon as it leaves the decoder; valid during the call only.
struct DecodedBeacon {
  const TelemetryRecord& record;  // as the store holds it
  const RecordTexts& texts;       // the texts of the store's load
  FrameBytes kissFrame;           // command byte (the TNC's port in the high nibble) + 46 bytes

  // The 46-byte AX.25 frame.
  FrameBytes frame() const noexcept { return kissFrame.subspan(1); }
  // "YYYY-MM-DD HH:MM:SS" as the record keeps it; empty when no time came before it.
  std::string_view rxTime() const noexcept { return texts.RxTime(record); }
  std::string_view callsigns() const noexcept { return texts.Callsigns(record); }
};

class BeaconSink {
 public:
  virtual ~BeaconSink() = default;

  // A beacon appended to the store.
  virtual void OnBeacon(const DecodedBeacon& beacon) = 0;

  // A frame that set the receive time, command byte first and unescaped: a text time frame
  // whole (or the kept start of one too long to be a frame), a binary one, or, in a live
  // stream, a text time frame of the clock's time made for a beacon that none announced.
  // A beacon whose own bytes read as a time comes as a beacon only. Reading these frames and
  // the beacons' frames in their order gives the same records and LastRxTime.
  virtual void OnTimeFrame(FrameBytes frame) { (void)frame; }
};

}  // namespace tovrik
