// The stations that received the beacons of one load: each record keeps a small index into
// this table instead of the name. Index 0 is the load's own station (our logs and live
// sessions), which its owner names: the call sign, or a word of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrik {

inline constexpr std::uint16_t kOwnStation = 0;

// The name of the station of a SatNOGS export line that names no observer.
inline constexpr std::string_view kSatnogsStation = "SatNOGS";

class StationTable {
 public:
  // Names longer than this are cut: a station's name is a call sign and a locator.
  static constexpr std::size_t kMaxNameLength = 64;
  // The table holds at most this many names; the last of them, kOtherStations, stands for
  // every name that finds no room.
  static constexpr std::size_t kMaxStations = 0xFFFF;
  static constexpr std::string_view kOtherStations = "other stations";

  StationTable() : names_(1) {}

  // The index of `name` (cut to kMaxNameLength), added when new. An empty name is the own
  // station.
  std::uint16_t IndexOf(std::string_view name);

  // The name at `index`; empty for the own station and for an index the table lacks.
  std::string_view Name(std::uint16_t index) const noexcept {
    return index < names_.size() ? std::string_view(names_[index]) : std::string_view();
  }
  std::size_t size() const noexcept { return names_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>{}(s);
    }
  };

  std::vector<std::string> names_;  // names_[0] is the own station's, empty
  std::unordered_map<std::string, std::uint16_t, Hash, std::equal_to<>> indices_;
  // The index of a name asked for lately, in a slot its length and ends choose (0: none).
  // Export lines come from a few observers in turn, whose names then cost no hash.
  static constexpr std::size_t kRecentSlots = 32;
  static std::size_t RecentSlot(std::string_view name) noexcept {
    const auto front = static_cast<unsigned char>(name.front());
    const auto back = static_cast<unsigned char>(name.back());
    return (name.size() ^ front ^ back * 5u) % kRecentSlots;
  }
  std::array<std::uint16_t, kRecentSlots> recent_{};
};

}  // namespace tovrik
