// The KISS log reader and stream decoder: see kiss_reader.h.
#include "decoding/kiss_reader.h"

#include <new>
#include <utility>

#include "decoding/file_chunks.h"
#include "decoding/time_frame.h"

namespace tovrik {
namespace {

constexpr std::uint8_t kKissDataCommand = 0x00;

// The KISS command of a frame's first byte; the high nibble is the TNC's port.
std::uint8_t CommandOf(FrameBytes frame) { return frame[0] & 0x0F; }

}  // namespace

template <bool kWithSinks>
inline void KissStreamDecoder::AppendBeacon(FrameBytes frame) {
  TelemetryRecord& record = state_.Records.emplace_back();
  DecodeBeaconInto(frame.subspan<1, kBeaconLength>(), state_.texts, record);
  record.SetRxTimeIndex(rxTime_);
  record.SetRxMillis(rxMillis_);
  ++beacons_;
  if (kWithSinks && !sinks_.empty()) HandOnBeacon(record, frame);
}

void KissStreamDecoder::TimeSet() {
  rxTime_ = state_.texts.rxTimes.Add(state_.LastRxTime);
  rxMillis_ = state_.lastRxMillis;
}

// A beacon-sized frame is the common case and pays for one comparison before its decoding:
// no other test tells it apart, though a text time frame of that size still sets the time
// before it is decoded. It is decoded right where the deframer finds it; any other frame
// goes out of line.
template <bool kWithSinks>
inline void KissStreamDecoder::OnFrame(FrameBytes frame) {
  ++frames_;
  if (frame.size() == kKissBeaconFrameLength) {
    if (static_cast<unsigned>(frame[1] - '0') <= 9) TakeTextTime(frame);  // rarely a digit
    AppendBeacon<kWithSinks>(frame);
    return;
  }
  OnOtherFrame(frame);
}

// The rules are chosen once per chunk, not per frame.
void KissStreamDecoder::Feed(std::span<const std::uint8_t> chunk) {
  TimeSet();  // the owner may have emptied the store and its texts since the last chunk
  const auto overlong = [this](FrameBytes start) { OnOverlongFrame(start); };
  if (live_) {
    deframer_.Feed(
        chunk, [this](FrameBytes frame) { OnLiveFrame(frame); }, overlong);
  } else if (sinks_.empty()) {
    // Inline into the deframer's loop, where nearly every frame is a beacon.
    deframer_.Feed(
        chunk, [this](FrameBytes frame) __attribute__((always_inline)) { OnFrame<false>(frame); },
        overlong);
  } else {
    deframer_.Feed(
        chunk, [this](FrameBytes frame) __attribute__((always_inline)) { OnFrame<true>(frame); },
        overlong);
  }
}

void KissStreamDecoder::Finish() {
  TimeSet();  // as in Feed: the store and its texts may have been emptied since
  const auto overlong = [this](FrameBytes start) { OnOverlongFrame(start); };
  if (live_) {
    deframer_.Finish([this](FrameBytes frame) { OnLiveFrame(frame); }, overlong);
  } else {
    deframer_.Finish([this](FrameBytes frame) { OnFrame<true>(frame); }, overlong);
  }
}

void KissStreamDecoder::Restart() {
  deframer_.Reset();
  timeFromStream_ = false;
}

void KissStreamDecoder::OnOtherFrame(FrameBytes frame) {
  if (frame.size() == kBinaryTimeFrameLength && TakeBinaryTime(frame)) return;
  if (TakeTextTime(frame)) TimeTaken(frame);
}

void KissStreamDecoder::OnLiveFrame(FrameBytes frame) {
  ++frames_;
  const std::uint8_t command = CommandOf(frame);
  if (command == kKissTimestampCommand) {
    if (TakeBinaryTime(frame)) timeFromStream_ = true;
    return;
  }
  if (command != kKissDataCommand) return;  // other commands are not received packets
  const bool beacon = frame.size() == kKissBeaconFrameLength;
  if (beacon && !timeFromStream_ && !IsTextTimeFrame(frame)) TakeClockTime();
  const bool time = TakeTextTime(frame);
  if (beacon) {
    timeFromStream_ = false;
    AppendBeacon<true>(frame);
  } else if (time) {
    timeFromStream_ = true;
    TimeTaken(frame);
  }
}

void KissStreamDecoder::OnOverlongFrame(FrameBytes start) {
  if (live_ && CommandOf(start) != kKissDataCommand) return;
  if (!TakeTextTime(start)) return;
  timeFromStream_ = true;
  TimeTaken(start);
}

bool KissStreamDecoder::TakeBinaryTime(FrameBytes frame) {
  auto time = BinaryTimeFrameTime(frame);
  if (!time) return false;
  state_.LastRxTime = std::move(time->text);
  state_.lastRxMillis = time->millis;
  TimeSet();
  TimeTaken(frame);
  return true;
}

bool KissStreamDecoder::TakeTextTime(FrameBytes frame) {
  if (!IsTextTimeFrame(frame)) return false;
  // The index from the frame's bytes rather than from the string just written: reading back
  // what a copy has just stored stalls the loads.
  const std::string_view text(reinterpret_cast<const char*>(frame.data()) + 1, frame.size() - 1);
  const std::uint32_t index = state_.texts.rxTimes.Add(text);
  // The same index is the same first 19 characters: a text no longer, of the same length,
  // repeats the time in force, which many frames received within one second do.
  if (index != rxTime_ || text.size() != state_.LastRxTime.size() ||
      text.size() > TelemetryRecord::kMaxRxTimeLength) {
    state_.LastRxTime.assign(text);
  }
  rxTime_ = index;
  rxMillis_.reset();
  state_.lastRxMillis.reset();
  return true;
}

// The sinks get it as a text time frame, which is how the session's log keeps it.
void KissStreamDecoder::TakeClockTime() {
  state_.LastRxTime = clock_();
  state_.lastRxMillis.reset();
  TimeSet();
  if (sinks_.empty()) return;
  std::vector<std::uint8_t> timeFrame{kKissDataCommand};
  timeFrame.insert(timeFrame.end(), state_.LastRxTime.begin(), state_.LastRxTime.end());
  TimeTaken(timeFrame);
}

void KissStreamDecoder::TimeTaken(FrameBytes frame) {
  if (!sinks_.empty()) HandOnTimeFrame(frame);
}

void KissStreamDecoder::HandOnBeacon(const TelemetryRecord& record, FrameBytes frame) {
  const DecodedBeacon beacon{record, state_.texts, frame};
  for (BeaconSink* sink : sinks_) sink->OnBeacon(beacon);
}

void KissStreamDecoder::HandOnTimeFrame(FrameBytes frame) {
  for (BeaconSink* sink : sinks_) sink->OnTimeFrame(frame);
}

namespace {

void TakeCounts(const KissStreamDecoder& decoder, ReadResult& result) {
  result.frames = decoder.frames();
  result.beacons = decoder.beacons();
  result.droppedFrames = decoder.droppedFrames();
}

// Room for as many beacons as `bytes` of log can hold.
void ReserveFor(std::uint64_t bytes, LoadState& state) {
  constexpr std::uint64_t kSmallestBeaconOnTheWire = kKissBeaconFrameLength + 1;
  ReserveRecords(state, bytes / kSmallestBeaconOnTheWire + 1);
}

}  // namespace

ReadResult DecodeKissFile(const std::filesystem::path& path, LoadState& state,
                          const Progress& progress, std::span<BeaconSink* const> sinks) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec) ReserveFor(size, state);
  KissStreamDecoder decoder(state);
  for (BeaconSink* sink : sinks) decoder.AddSink(*sink);
  std::int64_t done = 0;
  ReadResult result;
  try {
    result = ReadFileChunks(path, [&](std::span<const std::uint8_t> chunk) {
      decoder.Feed(chunk);
      done += static_cast<std::int64_t>(chunk.size());
      return !progress || progress(done);
    });
    if (result.opened && !result.cancelled) decoder.Finish();
  } catch (const std::bad_alloc&) {
    result.opened = true;
    result.error = kOutOfMemory;
  }
  TakeCounts(decoder, result);
  return result;
}

ReadResult DecodeKissBytes(std::span<const std::uint8_t> bytes, LoadState& state) {
  ReserveFor(bytes.size(), state);
  KissStreamDecoder decoder(state);
  ReadResult result;
  try {
    decoder.Feed(bytes);
    decoder.Finish();
  } catch (const std::bad_alloc&) {
    result.error = kOutOfMemory;
  }
  result.opened = true;
  result.bytes = bytes.size();
  TakeCounts(decoder, result);
  return result;
}

}  // namespace tovrik
