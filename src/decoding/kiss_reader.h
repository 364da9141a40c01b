// The KISS log reader: cuts a KISS byte stream into frames, takes time frames as the
// receive time and decodes every 47-byte frame (command byte + 46-byte beacon).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "decoding/beacon_decoder.h"
#include "decoding/kiss_deframer.h"
#include "decoding/load_state.h"
#include "decoding/read_result.h"

namespace tovrik {

// A KISS frame that carries a beacon: the command byte and the 46-byte AX.25 frame.
inline constexpr std::size_t kKissBeaconFrameLength = kBeaconLength + 1;

enum class KissFrameKind { kOther, kTime, kBeacon };

// Works one unescaped KISS frame (command byte first) into the load: a text time frame
// (its text from the second byte starts with a date-time) sets LastRxTime to that whole
// text; then a frame of 47 bytes is decoded into a new record. Both tests run on every
// frame, in that order. A binary time frame (command 9, 8 bytes) sets LastRxTime to its
// time as text.
KissFrameKind HandleKissFrame(FrameBytes frame, LoadState& state);

// Sets LastRxTime from a text time frame; false, and nothing changed, for any other frame.
// Also for the start of a frame too long to be kept, which still gives its receive time.
bool TakeTextTimeFrame(FrameBytes frame, LoadState& state);

// A KISS stream decoded into a load as it arrives, in chunks of any size.
class KissStreamDecoder {
 public:
  explicit KissStreamDecoder(LoadState& state) : state_(state) {}

  void Feed(std::span<const std::uint8_t> chunk);
  void Finish();  // the stream ended: a frame cut short is worked too

  std::uint64_t frames() const noexcept { return frames_; }
  std::uint64_t beacons() const noexcept { return beacons_; }
  std::uint64_t droppedFrames() const noexcept { return deframer_.droppedFrames(); }

 private:
  void OnFrame(FrameBytes frame);
  void OnOverlongFrame(FrameBytes start);

  LoadState& state_;
  KissDeframer deframer_;
  std::uint64_t frames_ = 0;
  std::uint64_t beacons_ = 0;
};

// Reads one KISS log file into the load. `progress` gets the bytes read so far.
ReadResult DecodeKissFile(const std::filesystem::path& path, LoadState& state,
                          const Progress& progress = {});

// The same for a log already in memory.
ReadResult DecodeKissBytes(std::span<const std::uint8_t> bytes, LoadState& state);

}  // namespace tovrik
