// The beacons of a KISS log with their frames: see log_beacons.h.
#include "share/log_beacons.h"

#include "decoding/file_chunks.h"
#include "decoding/kiss_reader.h"

namespace tovrik {

ReadResult ReadLogBeacons(const std::filesystem::path& path, const OnLogBeacon& onBeacon) {
  LoadState state;
  KissDeframer deframer;
  std::uint64_t frames = 0, beacons = 0;
  const auto onFrame = [&](std::span<const std::uint8_t> frame) {
    ++frames;
    // Every frame is counted, but only beacons are handed on.
    if (HandleKissFrame(frame, state) != KissFrameKind::kBeacon) return;
    ++beacons;
    // subspan(1) drops the KISS command byte. The time is that of the record just decoded from
    // this frame.
    onBeacon(frame.subspan(1), state.Records.back().RxTime());
    // Clearing after each beacon keeps the state from growing over a long log and keeps back() the
    // newest record.
    state.Records.clear();
  };
  ReadResult result = ReadFileChunks(path, [&](std::span<const std::uint8_t> chunk) {
    deframer.Feed(chunk, onFrame);
    // The chunk callback always returns true, so the whole file is read.
    return true;
  });
  // A frame left without an ending is flushed only when the read ended cleanly.
  if (result.opened && result.error.empty()) deframer.Finish(onFrame);
  result.frames = frames;
  result.beacons = beacons;
  result.droppedFrames = deframer.droppedFrames();
  return result;
}

}  // namespace tovrik
