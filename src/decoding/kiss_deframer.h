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

#include <bit>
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

// The places of the FEND and FESC bytes of [begin, end), handed out in order. The bytes are
// looked at sixty-four at a time, as a bit mask of those places: with SSE2 where it is there
// (always on x86-64), a byte at a time elsewhere. Each place then costs a few instructions,
// however near the next one is.
class FramingByteScan {
 public:
  FramingByteScan(const std::uint8_t* begin, const std::uint8_t* end) noexcept
      : begin_(begin), size_(static_cast<std::size_t>(end - begin)), mask_(MaskAt(0)) {}

  // The next FEND or FESC, or end when there is none left.
  const std::uint8_t* Next() noexcept {
    while (mask_ == 0) {
      if (size_ - blockAt_ <= kBlock) return begin_ + size_;
      blockAt_ += kBlock;
      mask_ = MaskAt(blockAt_);
    }
    const int bit = std::countr_zero(mask_);
    mask_ &= mask_ - 1;
    return begin_ + blockAt_ + bit;
  }

 private:
  static constexpr std::size_t kBlock = 64;

  std::uint64_t MaskAt(std::size_t at) const noexcept {
    const std::uint8_t* const p = begin_ + at;
    const std::size_t count = size_ - at < kBlock ? size_ - at : kBlock;
#if defined(__SSE2__)
    if (count == kBlock) {
      const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
      const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
      const auto bits = [&](int offset) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset));
        const __m128i found =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, fend), _mm_cmpeq_epi8(bytes, fesc));
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found)));
      };
      return bits(0) | bits(16) << 16 | bits(32) << 32 | bits(48) << 48;
    }
#endif
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (p[i] == kFend || p[i] == kFesc) mask |= std::uint64_t{1} << i;
    }
    return mask;
  }

  const std::uint8_t* begin_;
  std::size_t size_;
  std::size_t blockAt_ = 0;  // where the block of mask_ starts
  std::uint64_t mask_;       // the places in the block not handed out yet
};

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
  void AppendRaw(const std::uint8_t* bytes, std::size_t count) {
    if (oversize_ || count == 0) return;
    if (count > kMaxFrameLength - frameLength_) {
      oversize_ = true;  // the start stays; the rest is not kept
      count = kMaxFrameLength - frameLength_;
    }
    if (frameLength_ + count > frame_.size()) Grow(frameLength_ + count);
    std::memcpy(frame_.data() + frameLength_, bytes, count);
    frameLength_ += count;
  }
  void Grow(std::size_t length);
  template <typename Sink, typename OverlongSink>
  void EndFrame(Sink& sink, OverlongSink& overlongSink);

  // The frame in progress, unescaped (its start if overlong): its first frameLength_ bytes.
  std::vector<std::uint8_t> frame_;
  std::size_t frameLength_ = 0;
  bool inFrame_ = false;        // a FEND has been seen
  bool escapePending_ = false;  // the last byte was a FESC whose partner is still to come
  bool oversize_ = false;       // the frame in progress passed kMaxFrameLength
  std::uint64_t droppedFrames_ = 0;
};

// Goes from one FEND or FESC to the next. A frame with neither inside, whole in the chunk
// (nearly every frame), is handed on where it lies; the others are put together in frame_.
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
  kiss::FramingByteScan scan(p, end);
  if (escapePending_ && p != end) {  // the last chunk ended with a FESC
    escapePending_ = false;
    if (*p == kiss::kTfend || *p == kiss::kTfesc) {
      AppendRaw(*p == kiss::kTfend ? &kiss::kFend : &kiss::kFesc, 1);
      ++p;
    } else {
      AppendRaw(&kiss::kFesc, 1);  // not an escape pair: the FESC stays, *p is read as usual
    }
  }
  // Whether a frame is being put together in frame_; kept here rather than read back from
  // the members after each frame, which the sink's stores might have changed.
  bool assembling = frameLength_ != 0 || oversize_;
  for (;;) {
    const std::uint8_t* const special = scan.Next();
    if (special == end) {
      AppendRaw(p, static_cast<std::size_t>(end - p));
      return;
    }
    if (*special == kiss::kFend) {
      if (!assembling) {
        const auto length = static_cast<std::size_t>(special - p);
        if (length > kMaxFrameLength) {
          ++droppedFrames_;
          overlongSink(std::span<const std::uint8_t>(p, kMaxFrameLength));
        } else if (length > 0) {
          sink(std::span<const std::uint8_t>(p, length));
        }
      } else {
        AppendRaw(p, static_cast<std::size_t>(special - p));
        EndFrame(sink, overlongSink);
        assembling = false;
      }
      p = special + 1;
      continue;
    }
    assembling = true;  // the escaped byte goes into frame_
    // A FESC: with TFEND or TFESC after it, the byte it stands for; before any other byte, it
    // stays as it is and that byte is read as usual.
    AppendRaw(p, static_cast<std::size_t>(special - p));
    if (special + 1 == end) {
      escapePending_ = true;
      return;
    }
    const std::uint8_t next = special[1];
    if (next == kiss::kTfend || next == kiss::kTfesc) {
      AppendRaw(next == kiss::kTfend ? &kiss::kFend : &kiss::kFesc, 1);
      p = special + 2;
    } else {
      AppendRaw(&kiss::kFesc, 1);
      p = special + 1;
    }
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
    overlongSink(std::span<const std::uint8_t>(frame_.data(), frameLength_));
  } else if (frameLength_ != 0) {
    sink(std::span<const std::uint8_t>(frame_.data(), frameLength_));
  }
  frameLength_ = 0;
  oversize_ = false;
}

}  // namespace tovrik
