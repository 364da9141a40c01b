// Hexadecimal texts of the log formats: HexVal reads a hex text the way the SatNOGS reader
// reads each byte pair (HexByte, in base, writes one); PlainHexBytes reads a run of plain
// digit pairs at once.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/hex_digits.h"

namespace tovrik {

// The value of a hex text: an optional "0x"/"&H" prefix (either case), then hex digits up
// to the first character that is none; blanks, tabs and line feeds are skipped wherever
// they stand; no digits give 0. More digits than a 32-bit value holds is a failure and
// gives 0. "4F" -> 79, "1G" -> 1, "G1" -> 0, " 7" -> 7, "" -> 0.
std::int32_t HexVal(std::string_view text) noexcept;

// Reads the 2 * out.size() hex digits (either case) of `digits`, two a byte, into `out`, as
// HexVal reads each pair when every character is a hex digit: "4fA0" -> {0x4F, 0xA0}. False
// when `digits` is not that long or holds any other character; `out` is then unspecified.
// Sixteen digits a step where SSE2 is there.
bool PlainHexBytes(std::string_view digits, std::span<std::uint8_t> out) noexcept;

}  // namespace tovrik
