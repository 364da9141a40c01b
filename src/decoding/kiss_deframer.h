// An incremental KISS deframer: takes a byte stream in chunks of any size and hands on each
// frame, unescaped, with its command byte. It keeps its state between chunks (a frame in
// progress, a pending escape), so files and sockets share it.
//
// Framing: every FEND ends the frame in progress and starts the next; two FENDs in a row
// make an empty frame, which is ignored; bytes before the first FEND are noise. Escapes:
// FESC TFEND is a FEND byte, FESC TFESC a FESC byte; a FESC followed by any other byte is
// kept as it is, and that byte is read as usual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace tovrik {

namespace kiss {
inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;
}  // namespace kiss

class KissDeframer {
 public:
  // Frames longer than this (after unescaping) carry nothing this program reads; they are
  // dropped as they arrive, so the buffer never grows past it.
  static constexpr std::size_t kMaxFrameLength = 1 << 16;

  // Feeds the next chunk; `sink(std::span<const std::uint8_t>)` gets every frame that the
  // chunk completes. The span is valid during the call only.
  template <typename Sink>
  void Feed(std::span<const std::uint8_t> chunk, Sink&& sink);

  // The stream has ended: a frame cut short by the end is handed on with the bytes it had.
  // The deframer is then ready for a new stream.
  template <typename Sink>
  void Finish(Sink&& sink);

  void Reset() noexcept;

  // Frames dropped for being longer than kMaxFrameLength.
  std::uint64_t droppedFrames() const noexcept { return droppedFrames_; }

 private:
  void AppendUnescaped(const std::uint8_t* begin, const std::uint8_t* end);
  void AppendRaw(const std::uint8_t* bytes, std::size_t count);
  template <typename Sink>
  void EndFrame(Sink& sink);

  std::vector<std::uint8_t> frame_;  // the frame in progress, unescaped
  bool inFrame_ = false;             // a FEND has been seen
  bool escapePending_ = false;       // the last byte was a FESC whose partner is still to come
  bool oversize_ = false;            // the frame in progress passed kMaxFrameLength
  std::uint64_t droppedFrames_ = 0;
};

template <typename Sink>
void KissDeframer::Feed(std::span<const std::uint8_t> chunk, Sink&& sink) {
  const std::uint8_t* p = chunk.data();
  const std::uint8_t* const end = p + chunk.size();
  if (p == end) return;
  if (!inFrame_) {
    const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kiss::kFend, end - p));
    if (fend == nullptr) return;  // noise before the first FEND
    inFrame_ = true;
    p = fend + 1;
  }
  while (p < end) {
    const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kiss::kFend, end - p));
    const std::uint8_t* segmentEnd = fend != nullptr ? fend : end;
    const bool whole = fend != nullptr && frame_.empty() && !escapePending_ && !oversize_;
    if (whole && std::memchr(p, kiss::kFesc, segmentEnd - p) == nullptr) {
      // The common case: a whole frame without escapes inside this chunk.
      const auto length = static_cast<std::size_t>(segmentEnd - p);
      if (length > kMaxFrameLength) {
        ++droppedFrames_;
      } else if (length > 0) {
        sink(std::span<const std::uint8_t>(p, length));
      }
    } else {
      AppendUnescaped(p, segmentEnd);
      if (fend != nullptr) EndFrame(sink);
    }
    if (fend == nullptr) break;
    p = fend + 1;
  }
}

template <typename Sink>
void KissDeframer::Finish(Sink&& sink) {
  if (inFrame_) EndFrame(sink);
  Reset();
}

template <typename Sink>
void KissDeframer::EndFrame(Sink& sink) {
  if (escapePending_) {  // a FESC as the frame's last byte stays as it is
    escapePending_ = false;
    AppendRaw(&kiss::kFesc, 1);
  }
  if (oversize_) {
    ++droppedFrames_;
  } else if (!frame_.empty()) {
    sink(std::span<const std::uint8_t>(frame_.data(), frame_.size()));
  }
  frame_.clear();
  oversize_ = false;
}

}  // namespace tovrik
