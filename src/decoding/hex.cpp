// Reading hex texts: see hex.h.
#include "decoding/hex.h"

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

}  // namespace

std::int32_t HexVal(std::string_view text) noexcept {
  if (text.size() >= 2) {
    const char a = Upper(text[0]);
    const char b = Upper(text[1]);
    if ((a == '0' && b == 'X') || (a == '&' && b == 'H')) return ValueOfHexDigits(text.substr(2));
  }
  return ValueOfHexDigits(text);
}

}  // namespace tovrik
