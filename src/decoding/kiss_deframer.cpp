// The incremental KISS deframer's out-of-line parts: see kiss_deframer.h.
#include "decoding/kiss_deframer.h"

namespace tovrik {

void KissDeframer::Reset() noexcept {
  frame_.clear();
  inFrame_ = false;
  escapePending_ = false;
  oversize_ = false;
}

void KissDeframer::AppendRaw(const std::uint8_t* bytes, std::size_t count) {
  if (oversize_) return;
  if (frame_.size() + count > kMaxFrameLength) {
    oversize_ = true;  // the start stays; the rest is not kept
    count = kMaxFrameLength - frame_.size();
  }
  frame_.insert(frame_.end(), bytes, bytes + count);
}

void KissDeframer::AppendUnescaped(const std::uint8_t* p, const std::uint8_t* end) {
  while (p < end && !oversize_) {
    if (escapePending_) {
      escapePending_ = false;
      if (*p == kiss::kTfend) {
        AppendRaw(&kiss::kFend, 1);
        ++p;
        continue;
      }
      if (*p == kiss::kTfesc) {
        AppendRaw(&kiss::kFesc, 1);
        ++p;
        continue;
      }
      AppendRaw(&kiss::kFesc, 1);  // not an escape pair: the FESC stays, *p is read as usual
    }
    const auto* fesc = static_cast<const std::uint8_t*>(std::memchr(p, kiss::kFesc, end - p));
    const std::uint8_t* runEnd = fesc != nullptr ? fesc : end;
    AppendRaw(p, static_cast<std::size_t>(runEnd - p));
    if (fesc == nullptr) break;
    escapePending_ = true;
    p = fesc + 1;
  }
}

}  // namespace tovrik
