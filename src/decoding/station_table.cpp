// The stations of a load: see station_table.h.
#include "decoding/station_table.h"

namespace tovrik {

std::uint16_t StationTable::IndexOf(std::string_view name) {
  name = name.substr(0, kMaxNameLength);
  if (name.empty()) return kOwnStation;
  if (name == lastName_) return lastIndex_;
  std::uint16_t index;
  if (const auto found = indices_.find(name); found != indices_.end()) {
    index = found->second;
  } else if (names_.size() < kMaxStations - 1) {
    index = static_cast<std::uint16_t>(names_.size());
    names_.emplace_back(name);
    indices_.emplace(std::string(name), index);
  } else {
    if (names_.size() < kMaxStations) names_.emplace_back(kOtherStations);
    index = static_cast<std::uint16_t>(kMaxStations - 1);
  }
  lastName_.assign(name);
  lastIndex_ = index;
  return index;
}

}  // namespace tovrik
