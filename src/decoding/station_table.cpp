// The stations of a load: see station_table.h.
#include "decoding/station_table.h"

#include <cstring>

namespace tovrik {
namespace {

template <typename Word>
Word WordAt(const char* p) noexcept {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Names are short: compared a word at a time in place, the last word overlapping, they cost
// less than a call to memcmp, whose branches on the length miss when the names of a few
// observers take turns.
bool SameName(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* const x = a.data();
  const char* const y = b.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (WordAt<std::uint64_t>(x + i) != WordAt<std::uint64_t>(y + i)) return false;
    }
    return WordAt<std::uint64_t>(x + n - 8) == WordAt<std::uint64_t>(y + n - 8);
  }
  if (n >= 4) {
    return WordAt<std::uint32_t>(x) == WordAt<std::uint32_t>(y) &&
           WordAt<std::uint32_t>(x + n - 4) == WordAt<std::uint32_t>(y + n - 4);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

}  // namespace

std::uint16_t StationTable::IndexOf(std::string_view name) {
  name = name.substr(0, kMaxNameLength);
  if (name.empty()) return kOwnStation;
  std::uint16_t& recent = recent_[RecentSlot(name)];
  if (SameName(names_[recent], name)) return recent;  // names_[0], the own station's, is empty
  std::uint16_t index;
  if (const auto found = indices_.find(name); found != indices_.end()) {
    index = found->second;
  } else if (names_.size() < kMaxStations - 1) {
    index = static_cast<std::uint16_t>(names_.size());
    names_.emplace_back(name);
    indices_.emplace(std::string(name), index);
  } else {
    // Not remembered: the name there is kOtherStations', which may be a station's own too.
    if (names_.size() < kMaxStations) names_.emplace_back(kOtherStations);
    return static_cast<std::uint16_t>(kMaxStations - 1);
  }
  recent = index;
  return index;
}

}  // namespace tovrik
