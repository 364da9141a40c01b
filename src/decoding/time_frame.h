// Recognises the text frames that carry a receive time between the packets of a KISS log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tovrik {

// True when the bytes contain a date-time "YYYY-MM-DD HH:MM:SS" (digits, any values).
bool ContainsDateTime(std::span<const std::uint8_t> bytes) noexcept;

// KISS command 9 with 8 bytes: a receive time as the big-endian count of milliseconds since
// 1970-01-01 UTC, as some decoders write before each data frame.
inline constexpr std::uint8_t kKissTimestampCommand = 0x09;
inline constexpr std::size_t kBinaryTimeFrameLength = 9;  // the command byte and 8 bytes

// The receive time of such a frame (command byte first) as "YYYY-MM-DD HH:MM:SS" UTC;
// nothing for any other frame, or a time past the year 9999.
std::optional<std::string> BinaryTimeFrameText(std::span<const std::uint8_t> frame);

}  // namespace tovrik
