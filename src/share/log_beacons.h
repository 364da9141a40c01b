// The beacons of a KISS log with the frames they came from, for sharing a log after the
// pass: each beacon's 46 bytes and the receive time the log gave it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "decoding/read_result.h"

namespace tovrik {

// Called for each beacon: its 46-byte AX.25 frame (without the KISS command byte) and its
// receive time as the reader has it (empty when no time frame came before it).
using OnLogBeacon =
    std::function<void(std::span<const std::uint8_t> frame, std::string_view rxTime)>;

// Reads a KISS log as the KISS reader does and hands on every beacon.
ReadResult ReadLogBeacons(const std::filesystem::path& path, const OnLogBeacon& onBeacon);

}  // namespace tovrik
