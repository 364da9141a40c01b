// Recognises the frames that carry a receive time between the packets of a KISS log: text
// frames that start with a date-time, and binary ones of KISS command 9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tovrik {

// True when the bytes start with a date-time "YYYY-MM-DD HH:MM:SS" (digits, any values).
bool StartsWithDateTime(std::span<const std::uint8_t> bytes) noexcept;

// A text time frame: its text after the command byte starts with a date-time; anything may
// follow it. A date-time further inside a frame (a packet's text) does not count.
// Inline: it is asked of every frame, and a packet's second byte is rarely a digit.
inline bool IsTextTimeFrame(std::span<const std::uint8_t> frame) noexcept {
  return frame.size() > 1 && static_cast<unsigned>(frame[1] - '0') <= 9 &&
         StartsWithDateTime(frame.subspan(1));
}

// KISS command 9 with 8 bytes: a receive time as the big-endian count of milliseconds since
// 1970-01-01 UTC, as some decoders write before each data frame.
inline constexpr std::uint8_t kKissTimestampCommand = 0x09;
inline constexpr std::size_t kBinaryTimeFrameLength = 9;  // the command byte and 8 bytes

// The receive time of such a frame (command byte first, any port) as "YYYY-MM-DD HH:MM:SS"
// UTC; nothing for any other frame, or a time past the year 9999.
std::optional<std::string> BinaryTimeFrameText(std::span<const std::uint8_t> frame);

// The same time with its milliseconds: the text and the milliseconds within its second.
struct BinaryTime {
  std::string text;
  std::uint16_t millis = 0;
};
std::optional<BinaryTime> BinaryTimeFrameTime(std::span<const std::uint8_t> frame);

}  // namespace tovrik
