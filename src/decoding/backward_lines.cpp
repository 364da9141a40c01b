// Splitting a text read from its end into lines: see backward_lines.h.
#include "decoding/backward_lines.h"

#include <algorithm>
#include <cstring>

namespace tovrik {

void BackwardLineSplitter::Prepend(std::string_view part) {
  pendingLength_ += part.size();
  pending_.insert(0, part.substr(0, std::min(part.size(), kMaxKeptLine)));
  if (pending_.size() > kMaxKeptLine) pending_.resize(kMaxKeptLine);
}

void BackwardLineSplitter::FindLineEnds(std::string_view block) {
  lineEnds_.clear();
  const char* const begin = block.data();
  const char* const end = begin + block.size();
  for (const char* p = begin;
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
       nullptr;
       ++p) {
    lineEnds_.push_back(static_cast<std::size_t>(p - begin));
  }
}

}  // namespace tovrik
