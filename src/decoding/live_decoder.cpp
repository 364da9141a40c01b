/*
 * Decodes a live KISS stream chunk by chunk: the KissDeframer keeps a partial frame between chunks
 * and calls OnFrame for each whole frame and OnOverlongFrame for the kept start of a too-long one.
 * OnFrame reads only the binary time command and data frames. Before a beacon that no time frame
 * preceded, it stamps the clock's time, and HandleKissFrame then decides whether the frame set a
 * time or added a beacon. timeFromStream_ carries between frames and chunks: time frames set it,
 * beacons clear it. Log passes each frame used, in stream order, to the optional log sink.
 */
#include "decoding/live_decoder.h"

#include <vector>

#include "decoding/beacon_decoder.h"
#include "decoding/kiss_reader.h"
#include "decoding/time_frame.h"

namespace tovrik {
namespace {

constexpr std::uint8_t kKissDataCommand = 0x00;

// The KISS command of a frame's first byte; the high nibble is the TNC's port.
std::uint8_t CommandOf(std::span<const std::uint8_t> frame) { return frame[0] & 0x0F; }

}  // namespace

LiveDecoder::LiveDecoder(LoadState& state, OnBeacon onBeacon, Clock clock)
    : state_(state), onBeacon_(std::move(onBeacon)), clock_(std::move(clock)) {}

void LiveDecoder::Feed(std::span<const std::uint8_t> chunk) {
  deframer_.Feed(
      chunk, [this](std::span<const std::uint8_t> frame) { OnFrame(frame); },
      [this](std::span<const std::uint8_t> start) { OnOverlongFrame(start); });
}

void LiveDecoder::Restart() {
  // Clearing timeFromStream_ means the first beacon after a reconnect gets the clock's time unless
  // a new time frame comes first.
  deframer_.Reset();
  timeFromStream_ = false;
}

void LiveDecoder::Log(std::span<const std::uint8_t> frame) const {
  if (onLogFrame_) onLogFrame_(frame);
}

void LiveDecoder::OnFrame(std::span<const std::uint8_t> frame) {
  const std::uint8_t command = CommandOf(frame);
  if (command == kKissTimestampCommand) {
    // A binary time frame that gives no text is neither used nor logged.
    if (auto text = BinaryTimeFrameText(frame)) {
      state_.LastRxTime = std::move(*text);
      timeFromStream_ = true;
      Log(frame);
    }
    return;
  }
  if (command != kKissDataCommand) return;  // other commands are not received packets
  // The clock's time applies only to a beacon-sized data frame with no time since the last beacon
  // that is not itself a text time frame; it is set before HandleKissFrame so the beacon is
  // decoded with it.
  if (frame.size() == kKissBeaconFrameLength && !timeFromStream_ && !IsTextTimeFrame(frame)) {
    state_.LastRxTime = clock_();
    if (onLogFrame_) {
      // The clock's time is logged as a command-0 text frame, ahead of the beacon, so reading the
      // log back gives the same time.
      std::vector<std::uint8_t> timeFrame{kKissDataCommand};
      timeFrame.insert(timeFrame.end(), state_.LastRxTime.begin(), state_.LastRxTime.end());
      Log(timeFrame);
    }
  }
  // A frame is logged only when it was used, after any clock time frame, which keeps the log in
  // stream order.
  switch (HandleKissFrame(frame, state_)) {
    case KissFrameKind::kTime:
      timeFromStream_ = true;
      Log(frame);
      break;
    case KissFrameKind::kBeacon:
      timeFromStream_ = false;
      Log(frame);
      // subspan(1) drops the command byte before the frame goes to onBeacon_.
      if (onBeacon_) onBeacon_(state_.Records.back(), frame.subspan(1));
      break;
    case KissFrameKind::kOther:
      break;
  }
}

void LiveDecoder::OnOverlongFrame(std::span<const std::uint8_t> start) {
  // Only a data frame whose kept start reads as a text time counts; that start is logged as the
  // time frame.
  if (CommandOf(start) != kKissDataCommand || !TakeTextTimeFrame(start, state_)) return;
  timeFromStream_ = true;
  Log(start);
}

}  // namespace tovrik
