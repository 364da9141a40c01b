#include "decoding/live_decoder.h"

#include <chrono>

#include "decoding/beacon_decoder.h"
#include "decoding/kiss_reader.h"
#include "decoding/obc_time.h"
#include "decoding/time_frame.h"

namespace tovrik {

std::string UtcNowText() {
  const auto now = std::chrono::system_clock::now();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
  return FormatDateTime(CivilFromUnixSeconds(seconds.count()));
}

LiveDecoder::LiveDecoder(LoadState& state, OnBeacon onBeacon, Clock clock)
    : state_(state), onBeacon_(std::move(onBeacon)), clock_(std::move(clock)) {}

void LiveDecoder::Feed(std::span<const std::uint8_t> chunk) {
  deframer_.Feed(chunk, [this](std::span<const std::uint8_t> frame) { OnFrame(frame); });
}

void LiveDecoder::Restart() {
  deframer_.Reset();
  timeFromStream_ = false;
}

void LiveDecoder::OnFrame(std::span<const std::uint8_t> frame) {
  constexpr std::uint8_t kDataOnPort0 = 0x00;
  if (frame[0] == kKissTimestampCommand) {
    if (HandleKissFrame(frame, state_) == KissFrameKind::kTime) timeFromStream_ = true;
    return;
  }
  if (frame[0] != kDataOnPort0) return;  // other commands and ports
  if (frame.size() == kKissBeaconFrameLength) {
    if (!timeFromStream_ && !ContainsDateTime(frame)) state_.LastRxTime = clock_();
    timeFromStream_ = false;
  }
  switch (HandleKissFrame(frame, state_)) {
    case KissFrameKind::kTime:
      timeFromStream_ = true;
      break;
    case KissFrameKind::kBeacon:
      if (onBeacon_) onBeacon_(state_.Records.back(), frame.subspan(1));
      break;
    case KissFrameKind::kOther:
      break;
  }
}

}  // namespace tovrik
