// Decodes a live KISS stream from a TNC into a load as the bytes arrive. Only data frames
// of port 0 and time frames are read; a beacon that no time frame of the stream announced
// gets the computer's clock as its receive time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "decoding/kiss_deframer.h"
#include "decoding/load_state.h"

namespace tovrik {

// The computer's clock in UTC as "YYYY-MM-DD HH:MM:SS".
std::string UtcNowText();

class LiveDecoder {
 public:
  using Clock = std::function<std::string()>;
  // Called for every record appended, with the 46-byte frame it came from.
  using OnBeacon = std::function<void(const TelemetryRecord&, std::span<const std::uint8_t>)>;

  LiveDecoder(LoadState& state, OnBeacon onBeacon, Clock clock = UtcNowText);

  void Feed(std::span<const std::uint8_t> chunk);
  // The connection was lost: a frame in progress is dropped, the next one starts afresh.
  void Restart();

 private:
  void OnFrame(std::span<const std::uint8_t> frame);

  LoadState& state_;
  OnBeacon onBeacon_;
  Clock clock_;
  KissDeframer deframer_;
  bool timeFromStream_ = false;  // a time frame came since the last beacon
};

}  // namespace tovrik
