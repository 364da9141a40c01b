// Reading hex texts: see hex.h.
#include "decoding/hex.h"

#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// The values of sixteen digits at `digits`, a pair in each 16-bit lane: its byte in the low
// half. Lanes that held anything but hex digits clear theirs in `valid`.
__m128i SixteenHexDigits(const char* digits, __m128i& valid) noexcept {
  const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits));
  // c - '0' <= 9 or (c | 0x20) - 'a' <= 5, unsigned: only the digits and the letters a-f in
  // either case pass. The smaller of the two differences (the second plus ten) is then the
  // digit's value: the other one is 17 or more for a letter, 217 or more for a digit.
  const __m128i digit = _mm_sub_epi8(text, _mm_set1_epi8('0'));
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(text, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  valid = _mm_and_si128(valid, _mm_or_si128(isDigit, isLetter));
  const __m128i value = _mm_min_epu8(digit, _mm_add_epi8(letter, _mm_set1_epi8(10)));
  // A lane holds the pair's first digit in its low byte and its second in its high byte.
  const __m128i pair = _mm_or_si128(_mm_slli_epi16(value, 4), _mm_srli_epi16(value, 8));
  return _mm_and_si128(pair, _mm_set1_epi16(0x00FF));
}
#endif

}  // namespace

bool PlainHexBytes(std::string_view digits, std::span<std::uint8_t> out) noexcept {
  const std::size_t bytes = out.size();
  if (digits.size() != 2 * bytes) return false;
#if defined(__SSE2__)
  if (bytes >= 8) {
    const char* const text = digits.data();
    std::uint8_t* const to = out.data();
    __m128i valid = _mm_set1_epi8(-1);
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
      const __m128i first = SixteenHexDigits(text + 2 * i, valid);
      const __m128i second = SixteenHexDigits(text + 2 * i + 16, valid);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(first, second));
    }
    for (; i + 8 <= bytes; i += 8) {
      const __m128i eight = SixteenHexDigits(text + 2 * i, valid);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(eight, eight));
    }
    if (i < bytes) {  // the last sixteen digits, overlapping some already read
      i = bytes - 8;
      const __m128i eight = SixteenHexDigits(text + 2 * i, valid);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(eight, eight));
    }
    return _mm_movemask_epi8(valid) == 0xFFFF;
  }
#endif
  return PlainHexBytesScalar(digits.data(), bytes, out.data());
}

std::int32_t HexVal(std::string_view text) noexcept {
  if (text.size() >= 2) {
    const char a = Upper(text[0]);
    const char b = Upper(text[1]);
    if ((a == '0' && b == 'X') || (a == '&' && b == 'H')) return ValueOfHexDigits(text.substr(2));
  }
  return ValueOfHexDigits(text);
}

}  // namespace tovrik
