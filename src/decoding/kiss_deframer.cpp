// The incremental KISS deframer's out-of-line parts: see kiss_deframer.h.
#include "decoding/kiss_deframer.h"

namespace tovrik {

void KissDeframer::Reset() noexcept {
  frameLength_ = 0;
  inFrame_ = false;
  escapePending_ = false;
  oversize_ = false;
}

// Room for `length` bytes, doubling so that a long frame is not copied over and over.
void KissDeframer::Grow(std::size_t length) {
  std::size_t size = frame_.size() < 64 ? 64 : frame_.size();
  while (size < length) size *= 2;
  frame_.resize(size < kMaxFrameLength ? size : kMaxFrameLength);
}

}  // namespace tovrik
