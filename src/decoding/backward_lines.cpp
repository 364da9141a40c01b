// Splitting a text read from its end into lines: see backward_lines.h.
#include "decoding/backward_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovrik {

void BackwardLineSplitter::Prepend(std::string_view part) {
  pendingLength_ += part.size();
  pending_.insert(0, part.substr(0, std::min(part.size(), kMaxKeptLine)));
  if (pending_.size() > kMaxKeptLine) pending_.resize(kMaxKeptLine);
}

void BackwardLineSplitter::FindLineEnds(std::string_view block) {
  lineEnds_.clear();
  const char* const begin = block.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  // 64 bytes a step, a bit for each LF: lines are short, and a search per line cost more
  // in its calls than in its reading.
  const __m128i lf = _mm_set1_epi8('\n');
  const auto lineFeeds = [&](std::size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
    return static_cast<std::uint64_t>(
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))));
  };
  for (; i + 64 <= block.size(); i += 64) {
    std::uint64_t mask =
        lineFeeds(i) | lineFeeds(i + 16) << 16 | lineFeeds(i + 32) << 32 | lineFeeds(i + 48) << 48;
    for (; mask != 0; mask &= mask - 1)
      lineEnds_.push_back(i + static_cast<std::size_t>(std::countr_zero(mask)));
  }
#endif
  const char* const end = begin + block.size();
  for (const char* p = begin + i;
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
       nullptr;
       ++p) {
    lineEnds_.push_back(static_cast<std::size_t>(p - begin));
  }
}

}  // namespace tovrik
