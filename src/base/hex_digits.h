// Hexadecimal digits: a byte written as two upper-case digits, and the value of one digit.
#pragma once

#include <array>
#include <cstdint>

namespace tovrik {

// The byte as two upper-case hex digits: 10 -> "0A", 192 -> "C0".
constexpr std::array<char, 2> HexByte(std::uint8_t b) noexcept {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

// The value of one hex digit, either case, or -1.
constexpr int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace tovrik
