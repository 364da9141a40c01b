// Decodes a live KISS stream from a TNC into a load as the bytes arrive. Data frames of every
// port (command 0 in the low nibble, the port in the high one) and time frames are read; a
// beacon that no time frame of the stream announced gets the computer's clock as its receive
// time. What the session's log must hold to give the same records is handed on as well.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/utc_time.h"
#include "decoding/kiss_deframer.h"
#include "decoding/load_state.h"

namespace tovrik {

class LiveDecoder {
 public:
  // The receive time for a beacon the stream gave none: "YYYY-MM-DD HH:MM:SS" UTC.
  using Clock = std::function<std::string()>;
  // Called for every record appended, with the 46-byte frame it came from.
  using OnBeacon = std::function<void(const TelemetryRecord&, std::span<const std::uint8_t>)>;
  // Called with each frame the session's log must hold, command byte first and unescaped,
  // in the stream's order: every time frame used (a text one whole, even the kept start of
  // one too long to be a frame), a text time frame of the clock's time before a beacon that
  // no time frame announced, and every beacon's frame as it came. The KISS reader reading
  // these frames gives the same records and the same LastRxTime.
  using OnLogFrame = std::function<void(std::span<const std::uint8_t>)>;

  LiveDecoder(LoadState& state, OnBeacon onBeacon, Clock clock = UtcNowText);

  void SetLogSink(OnLogFrame onLogFrame) { onLogFrame_ = std::move(onLogFrame); }

  void Feed(std::span<const std::uint8_t> chunk);
  // The connection was lost: a frame in progress is dropped, the next one starts afresh.
  void Restart();

 private:
  void OnFrame(std::span<const std::uint8_t> frame);
  void OnOverlongFrame(std::span<const std::uint8_t> start);
  void Log(std::span<const std::uint8_t> frame) const;

  LoadState& state_;
  OnBeacon onBeacon_;
  Clock clock_;
  OnLogFrame onLogFrame_;
  KissDeframer deframer_;
  bool timeFromStream_ = false;  // a time frame came since the last beacon
};

}  // namespace tovrik
