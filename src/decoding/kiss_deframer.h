// An incremental KISS deframer: takes a byte stream in chunks of any size and hands on each
// frame, unescaped, with its command byte. It keeps its state between chunks (a frame in
// progress, a pending escape), so files and sockets share it.
//
// Framing: every FEND ends the frame in progress and starts the next; two FENDs in a row
// make an empty frame, which is ignored; bytes before the first FEND are noise. A frame
// longer than kMaxFrameLength is not handed on as a frame; only its start is kept, which
// goes to a second sink for those who read something there (a receive time). Escapes:
// FESC TFEND is a FEND byte, FESC TFESC a FESC byte; a FESC followed by any other byte is
// kept as it is, and that byte is read as usual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovrik {

namespace kiss {
inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// The first FEND or FESC in [p, end), or end: one pass for both, sixteen bytes at a time
// where SSE2 is there (always on x86-64), a byte at a time elsewhere.
inline const std::uint8_t* FindFendOrFesc(const std::uint8_t* p, const std::uint8_t* end) noexcept {
#if defined(__SSE2__)
  const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
  const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, fend), _mm_cmpeq_epi8(bytes, fesc)));
    if (found != 0) return p + __builtin_ctz(static_cast<unsigned>(found));
  }
#endif
  for (; p != end; ++p) {
    if (*p == kFend || *p == kFesc) return p;
  }
  return end;
}

}  // namespace kiss

class KissDeframer {
 public:
  // Frames longer than this (after unescaping) carry no packet this program reads; only
  // their first kMaxFrameLength bytes are kept, so the buffer never grows past it.
  static constexpr std::size_t kMaxFrameLength = 1 << 16;

  // Feeds the next chunk; `sink(std::span<const std::uint8_t>)` gets every frame that the
  // chunk completes, `overlongSink` the first kMaxFrameLength bytes of every frame too long
  // to be one. The spans are valid during the call only.
  template <typename Sink, typename OverlongSink>
  void Feed(std::span<const std::uint8_t> chunk, Sink&& sink, OverlongSink&& overlongSink);
  template <typename Sink>
  void Feed(std::span<const std::uint8_t> chunk, Sink&& sink) {
    Feed(chunk, sink, [](std::span<const std::uint8_t>) {});
  }

  // The stream has ended: a frame cut short by the end is handed on with the bytes it had.
  // The deframer is then ready for a new stream.
  template <typename Sink, typename OverlongSink>
  void Finish(Sink&& sink, OverlongSink&& overlongSink);
  template <typename Sink>
  void Finish(Sink&& sink) {
    Finish(sink, [](std::span<const std::uint8_t>) {});
  }

  void Reset() noexcept;

  // Frames dropped for being longer than kMaxFrameLength.
  std::uint64_t droppedFrames() const noexcept { return droppedFrames_; }

 private:
  void AppendUnescaped(const std::uint8_t* begin, const std::uint8_t* end);
  void AppendRaw(const std::uint8_t* bytes, std::size_t count);
  template <typename Sink, typename OverlongSink>
  void EndFrame(Sink& sink, OverlongSink& overlongSink);

  std::vector<std::uint8_t> frame_;  // the frame in progress, unescaped (its start if overlong)
  bool inFrame_ = false;             // a FEND has been seen
  bool escapePending_ = false;       // the last byte was a FESC whose partner is still to come
  bool oversize_ = false;            // the frame in progress passed kMaxFrameLength
  std::uint64_t droppedFrames_ = 0;
};

template <typename Sink, typename OverlongSink>
void KissDeframer::Feed(std::span<const std::uint8_t> chunk, Sink&& sink,
                        OverlongSink&& overlongSink) {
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
    const std::uint8_t* special = kiss::FindFendOrFesc(p, end);
    if (special != end && *special == kiss::kFend && frame_.empty() && !escapePending_ &&
        !oversize_) {
      // The common case: a whole frame without escapes inside this chunk.
      const auto length = static_cast<std::size_t>(special - p);
      if (length > kMaxFrameLength) {
        ++droppedFrames_;
        overlongSink(std::span<const std::uint8_t>(p, kMaxFrameLength));
      } else if (length > 0) {
        sink(std::span<const std::uint8_t>(p, length));
      }
      p = special + 1;
      continue;
    }
    const std::uint8_t* fend = special;
    if (special != end && *special != kiss::kFend) {
      fend = static_cast<const std::uint8_t*>(std::memchr(special, kiss::kFend, end - special));
      if (fend == nullptr) fend = end;
    }
    AppendUnescaped(p, fend);
    if (fend == end) break;
    EndFrame(sink, overlongSink);
    p = fend + 1;
  }
}

template <typename Sink, typename OverlongSink>
void KissDeframer::Finish(Sink&& sink, OverlongSink&& overlongSink) {
  if (inFrame_) EndFrame(sink, overlongSink);
  Reset();
}

template <typename Sink, typename OverlongSink>
void KissDeframer::EndFrame(Sink& sink, OverlongSink& overlongSink) {
  if (escapePending_) {  // a FESC as the frame's last byte stays as it is
    escapePending_ = false;
    AppendRaw(&kiss::kFesc, 1);
  }
  if (oversize_) {
    ++droppedFrames_;
    overlongSink(std::span<const std::uint8_t>(frame_.data(), frame_.size()));
  } else if (!frame_.empty()) {
    sink(std::span<const std::uint8_t>(frame_.data(), frame_.size()));
  }
  frame_.clear();
  oversize_ = false;
}

}  // namespace tovrik
