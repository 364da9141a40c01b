// Hexadecimal text helpers of the log formats: HexVal reads a hex text the way the
// SatNOGS reader reads each byte pair, HexByte writes a byte as two upper-case digits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tovrik {

// The value of a hex text: an optional "0x"/"&H" prefix (either case), then hex digits up
// to the first character that is none; blanks, tabs and line feeds are skipped wherever
// they stand; no digits give 0. More digits than a 32-bit value holds is a failure and
// gives 0. "4F" -> 79, "1G" -> 1, "G1" -> 0, " 7" -> 7, "" -> 0.
std::int32_t HexVal(std::string_view text) noexcept;

// The byte as two upper-case hex digits: 10 -> "0A", 192 -> "C0".
std::array<char, 2> HexByte(std::uint8_t b) noexcept;

// The value of one hex digit, or -1.
constexpr int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace tovrik
