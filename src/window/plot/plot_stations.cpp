// The stations of the plot over time: see plot_stations.h.
#include "window/plot/plot_stations.h"

#include <algorithm>
#include <numeric>

namespace tovrik {

std::string StationName(const StationTable& stations, std::uint16_t index,
                        std::string_view ownCallsign) {
  // Only kOwnStation uses the call sign; every other index is looked up in the table.
  if (index == kOwnStation) return std::string(ownCallsign.empty() ? kThisStation : ownCallsign);
  return std::string(stations.Name(index));
}

std::uint32_t StationHash(std::string_view name) noexcept {
  // The FNV-1a 32-bit offset basis and prime. Unsigned multiplication wraps modulo 2^32.
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::vector<std::size_t> PaletteSlots(std::span<const std::string> names, std::size_t paletteSize) {
  std::vector<std::size_t> slotOf(names.size(), 0);
  // A palette of size 0 gives every name slot 0.
  if (paletteSize == 0) return slotOf;
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // By hash, then by name: the same order whatever the order of `names`.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const std::uint32_t ha = StationHash(names[a]);
    const std::uint32_t hb = StationHash(names[b]);
    return ha != hb ? ha < hb : names[a] < names[b];
  });
  std::vector<bool> taken(paletteSize, false);
  std::size_t used = 0;
  for (const std::size_t name : order) {
    std::size_t slot = StationHash(names[name]) % paletteSize;
    // Until the palette is full, a taken slot moves on to the next free one. For example, with 10
    // slots, two hashes ending in slot 3 get 3 and 4. After that, names keep their hash slot and
    // share it.
    if (used < paletteSize) {
      while (taken[slot]) slot = (slot + 1) % paletteSize;
      taken[slot] = true;
      ++used;
    }
    slotOf[name] = slot;
  }
  return slotOf;
}

StationGroups GroupStations(std::span<const std::size_t> counts,
                            std::span<const std::string> nameOf, std::size_t mostGroups,
                            std::size_t paletteSize) {
  std::vector<std::size_t> present;
  for (std::size_t station = 0; station < counts.size(); ++station) {
    if (counts[station] > 0) present.push_back(station);
  }
  const auto name = [&](std::size_t station) -> const std::string& { return nameOf[station]; };
  // The most heard first; among as many, by name.
  std::sort(present.begin(), present.end(), [&](std::size_t a, std::size_t b) {
    return counts[a] != counts[b] ? counts[a] > counts[b] : name(a) < name(b);
  });
  // At least 2, so there is room for one own group and the others.
  mostGroups = std::max<std::size_t>(mostGroups, 2);
  const bool others = present.size() > mostGroups;
  // For example, mostGroups 10 and 14 stations with points gives 9 own groups and "5 other
  // stations".
  const std::size_t own = others ? mostGroups - 1 : present.size();
  std::vector<std::size_t> kept(present.begin(),
                                present.begin() + static_cast<std::ptrdiff_t>(own));
  std::sort(kept.begin(), kept.end(),
            [&](std::size_t a, std::size_t b) { return name(a) < name(b); });

  StationGroups groups;
  const std::size_t groupCount = own + (others ? 1 : 0);
  // Stations without points keep groupCount, meaning no group.
  groups.groupOf.assign(counts.size(), groupCount);
  for (std::size_t group = 0; group < own; ++group) {
    groups.groupOf[kept[group]] = group;
    groups.names.push_back(name(kept[group]));
  }
  // Slots come from the own groups' names only, before the others' group is appended with
  // paletteSize.
  groups.paletteSlots = PaletteSlots(groups.names, paletteSize);
  if (others) {
    const std::size_t rest = present.size() - own;
    for (std::size_t i = own; i < present.size(); ++i) groups.groupOf[present[i]] = own;
    groups.names.push_back(std::to_string(rest) + " other stations");
    groups.paletteSlots.push_back(paletteSize);
  }
  return groups;
}

}  // namespace tovrik
