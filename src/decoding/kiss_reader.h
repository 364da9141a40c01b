// The KISS log reader: cuts a KISS byte stream into frames, takes time frames as the
// receive time and decodes every 47-byte frame (command byte + 46-byte beacon) into the
// load's store, handing each beacon on to the sinks that want it too. Files, live streams
// from a TNC and the sharing of logs all read through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/utc_time.h"  // UtcNowText, the usual live clock
#include "decoding/beacon_decoder.h"
#include "decoding/beacon_sink.h"
#include "decoding/kiss_deframer.h"
#include "decoding/load_state.h"
#include "decoding/read_result.h"

namespace tovrik {

// A KISS frame that carries a beacon: the command byte and the 46-byte AX.25 frame.
inline constexpr std::size_t kKissBeaconFrameLength = kBeaconLength + 1;

// The receive time for a beacon of a live stream that no time frame announced:
// "YYYY-MM-DD HH:MM:SS" UTC.
using LiveClock = std::function<std::string()>;

// A KISS stream decoded into a load as it arrives, in chunks of any size. Each frame: a
// binary time frame (command 9, 8 bytes) sets LastRxTime to its time as text; a text time
// frame (its text from the second byte starts with a date-time) sets LastRxTime to that
// whole text, and so does the kept start of one too long to be a frame; then a frame of 47
// bytes is decoded into a new record of the store. A 47-byte frame that is also a text
// time frame sets the time first and is then decoded with it.
//
// The store is where every beacon goes; sinks added get them too, in the order added, each
// right after it is appended. The store's owner may empty it between two chunks.
class KissStreamDecoder {
 public:
  // A log: every frame is read, whatever its command byte.
  explicit KissStreamDecoder(LoadState& state) : state_(state) { TimeSet(); }
  // A live stream from a TNC: only data frames (command 0 in the low nibble, the port in the
  // high one) and time frames are read, and a beacon that no time frame of the stream
  // announced gets `clock`'s time.
  KissStreamDecoder(LoadState& state, LiveClock clock)
      : state_(state), clock_(std::move(clock)), live_(true) {
    TimeSet();
  }

  // `sink` must outlive the decoder, or the decoder's last Feed.
  void AddSink(BeaconSink& sink) { sinks_.push_back(&sink); }

  void Feed(std::span<const std::uint8_t> chunk);
  void Finish();   // the stream ended: a frame cut short is worked too
  void Restart();  // the connection was lost: a frame in progress is dropped

  std::uint64_t frames() const noexcept { return frames_; }
  std::uint64_t beacons() const noexcept { return beacons_; }
  std::uint64_t droppedFrames() const noexcept { return deframer_.droppedFrames(); }

 private:
  // The rules of a log; a load without sinks is read by a loop that never asks for them.
  template <bool kWithSinks>
  [[gnu::always_inline]] void OnFrame(FrameBytes frame);
  [[gnu::noinline]] void OnOtherFrame(FrameBytes frame);  // those of a frame not beacon-sized
  void OnLiveFrame(FrameBytes frame);                     // the rules of a live stream
  void OnOverlongFrame(FrameBytes start);
  bool TakeBinaryTime(FrameBytes frame);
  bool TakeTextTime(FrameBytes frame);
  void TakeClockTime();
  // Inline on the path of every frame: a call of its own per beacon costs a tenth of the
  // reader's time. The hand-over to the sinks stays out of line, so that a load without
  // sinks pays for the test only.
  template <bool kWithSinks>
  [[gnu::always_inline]] void AppendBeacon(FrameBytes frame);
  void TimeSet();  // LastRxTime changed: its index in the load's texts, and its milliseconds
  void TimeTaken(FrameBytes frame);
  [[gnu::noinline]] void HandOnBeacon(const TelemetryRecord& record, FrameBytes frame);
  [[gnu::noinline]] void HandOnTimeFrame(FrameBytes frame);

  LoadState& state_;
  std::uint32_t rxTime_ = 0;               // the index of state_.LastRxTime in the texts
  std::optional<std::uint16_t> rxMillis_;  // state_.lastRxMillis
  LiveClock clock_;
  bool live_ = false;
  bool timeFromStream_ = false;  // live: a time frame came since the last beacon
  std::vector<BeaconSink*> sinks_;
  KissDeframer deframer_;
  std::uint64_t frames_ = 0;
  std::uint64_t beacons_ = 0;
};

// Reads one KISS log file into the load. `progress` gets the bytes read so far; `sinks` get
// the beacons and time frames as well.
ReadResult DecodeKissFile(const std::filesystem::path& path, LoadState& state,
                          const Progress& progress = {}, std::span<BeaconSink* const> sinks = {});

// The same for a log already in memory.
ReadResult DecodeKissBytes(std::span<const std::uint8_t> bytes, LoadState& state);

}  // namespace tovrik
