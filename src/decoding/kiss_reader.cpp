#include "decoding/kiss_reader.h"

#include <new>
#include <utility>

#include "decoding/file_chunks.h"
#include "decoding/time_frame.h"

namespace tovrik {

KissFrameKind HandleKissFrame(FrameBytes frame, LoadState& state) {
  if (frame.size() == kBinaryTimeFrameLength) {
    if (auto text = BinaryTimeFrameText(frame)) {
      state.LastRxTime = std::move(*text);
      return KissFrameKind::kTime;
    }
  }
  KissFrameKind kind =
      TakeTextTimeFrame(frame, state) ? KissFrameKind::kTime : KissFrameKind::kOther;
  if (frame.size() == kKissBeaconFrameLength) {
    DecodeBeaconInto(frame.subspan<1, kBeaconLength>(), state.LastRxTime,
                     state.Records.emplace_back());
    kind = KissFrameKind::kBeacon;
  }
  return kind;
}

bool TakeTextTimeFrame(FrameBytes frame, LoadState& state) {
  if (!IsTextTimeFrame(frame)) return false;
  state.LastRxTime.assign(reinterpret_cast<const char*>(frame.data()) + 1, frame.size() - 1);
  return true;
}

void KissStreamDecoder::OnFrame(FrameBytes frame) {
  ++frames_;
  if (HandleKissFrame(frame, state_) == KissFrameKind::kBeacon) ++beacons_;
}

void KissStreamDecoder::OnOverlongFrame(FrameBytes start) { TakeTextTimeFrame(start, state_); }

void KissStreamDecoder::Feed(std::span<const std::uint8_t> chunk) {
  deframer_.Feed(
      chunk, [this](FrameBytes frame) { OnFrame(frame); },
      [this](FrameBytes start) { OnOverlongFrame(start); });
}

void KissStreamDecoder::Finish() {
  deframer_.Finish([this](FrameBytes frame) { OnFrame(frame); },
                   [this](FrameBytes start) { OnOverlongFrame(start); });
}

namespace {

void TakeCounts(const KissStreamDecoder& decoder, ReadResult& result) {
  result.frames = decoder.frames();
  result.beacons = decoder.beacons();
  result.droppedFrames = decoder.droppedFrames();
}

}  // namespace

// Room for as many beacons as `bytes` of log can hold, so that the store grows without
// moving; pages that stay unused cost address space only.
void ReserveFor(std::uint64_t bytes, LoadState& state) {
  constexpr std::uint64_t kSmallestBeaconOnTheWire = kKissBeaconFrameLength + 1;
  const std::uint64_t most = bytes / kSmallestBeaconOnTheWire + 1;
  if (most >= state.Records.max_size() - state.Records.size()) return;
  try {
    state.Records.reserve(state.Records.size() + static_cast<std::size_t>(most));
  } catch (const std::bad_alloc&) {
    // No room to reserve: the store grows as it goes.
  }
}

ReadResult DecodeKissFile(const std::filesystem::path& path, LoadState& state,
                          const Progress& progress) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec) ReserveFor(size, state);
  KissStreamDecoder decoder(state);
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
