// The stations of the plot over time: their names as the window shows them, and a colour for
// each that stays the same from run to run, whatever the order of the load: the name's hash
// chooses a slot of a fixed palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/station_table.h"

namespace tovrik {

// The own station's name when no call sign is set.
inline constexpr std::string_view kThisStation = "this station";

// The name of station `index` of a load: the own station is `ownCallsign`, or "this
// station" without one; a SatNOGS observer as the table names it.
std::string StationName(const StationTable& stations, std::uint16_t index,
                        std::string_view ownCallsign);

// FNV-1a of the name's bytes: the same in every run and on every machine.
std::uint32_t StationHash(std::string_view name) noexcept;

// The palette slot of each of `names` (all different): the slot its hash chooses; when
// another name has it, the next free one, the names taking their slots in the order of
// their hashes. Up to `paletteSize` names get a slot each; beyond that they share.
std::vector<std::size_t> PaletteSlots(std::span<const std::string> names, std::size_t paletteSize);

// The stations of a plot drawn apart: at most `mostGroups` groups, the stations with the most
// points their own, the others together in one last group.
struct StationGroups {
  std::vector<std::size_t> groupOf;       // per station index: its group; groups() for none
  std::vector<std::string> names;         // per group: the station's name, or "3 other stations"
  std::vector<std::size_t> paletteSlots;  // per group: its palette slot; paletteSize for the others
  std::size_t groups() const { return names.size(); }
};

// Groups the stations of `counts` (points per station index; stations without points are
// left out), named by `nameOf`, ordered by name with the others last.
StationGroups GroupStations(std::span<const std::size_t> counts,
                            std::span<const std::string> nameOf, std::size_t mostGroups,
                            std::size_t paletteSize);

}  // namespace tovrik
