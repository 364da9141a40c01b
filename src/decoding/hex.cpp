// Reading hex texts: see hex.h.
#include "decoding/hex.h"

#include <array>
#include <cstddef>

namespace tovrik {
namespace {

constexpr bool IsSkippedBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n'; }

constexpr char Upper(char c) noexcept { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The digits after an "&H" prefix: up to the first character that is no hex digit,
// skipping blanks; more than eight significant digits do not fit and give 0.
std::int32_t ValueOfHexDigits(std::string_view digits) noexcept {
  std::uint32_t value = 0;
  int significant = 0;
  for (const char c : digits) {
    if (IsSkippedBlank(c)) continue;
    const int d = HexDigitValue(c);
    if (d < 0) break;
    if (significant > 0 || d != 0) ++significant;
    if (significant > 8) return 0;
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  return static_cast<std::int32_t>(value);
}

// Values of hex digits, -1 for any other character.
constexpr std::array<std::int8_t, 256> kHexDigit = [] {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = static_cast<std::int8_t>(HexDigitValue(static_cast<char>(c)));
  return table;
}();

}  // namespace

namespace detail {

bool PlainHexBytesScalar(const char* digits, std::size_t bytes, std::uint8_t* out) noexcept {
  int bad = 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    const int hi = kHexDigit[static_cast<unsigned char>(digits[2 * i])];
    const int lo = kHexDigit[static_cast<unsigned char>(digits[2 * i + 1])];
    bad |= hi | lo;  // negative once any of them is no digit
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return bad >= 0;
}

}  // namespace detail

std::int32_t HexVal(std::string_view text) noexcept {
  if (text.size() >= 2) {
    const char a = Upper(text[0]);
    const char b = Upper(text[1]);
    if ((a == '0' && b == 'X') || (a == '&' && b == 'H')) return ValueOfHexDigits(text.substr(2));
  }
  return ValueOfHexDigits(text);
}

}  // namespace tovrik
