// The stations of a load: see station_table.h.
#include "decoding/station_table.h"

namespace tovrik {

std::uint16_t StationTable::IndexOf(std::string_view name) {
  name = name.substr(0, kMaxNameLength);
  if (name.empty()) return kOwnStation;
  std::uint16_t& recent = recent_[RecentSlot(name)];
  if (names_[recent] == name) return recent;  // names_[0], the own station's, is empty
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
