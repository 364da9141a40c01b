// Hexadecimal texts of the log formats: HexVal reads a hex text the way the SatNOGS reader
// reads each byte pair (HexByte, in base, writes one); PlainHexBytes reads a run of plain
// digit pairs at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/hex_digits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovrik {

// The value of a hex text: an optional "0x"/"&H" prefix (either case), then hex digits up
// to the first character that is none; blanks, tabs and line feeds are skipped wherever
// they stand; no digits give 0. More digits than a 32-bit value holds is a failure and
// gives 0. "4F" -> 79, "1G" -> 1, "G1" -> 0, " 7" -> 7, "" -> 0.
std::int32_t HexVal(std::string_view text) noexcept;

// PlainHexBytes's steps, inline: with the run's length known where it is called, the steps
// unroll.
namespace detail {
bool PlainHexBytesScalar(const char* digits, std::size_t bytes, std::uint8_t* out) noexcept;
#if defined(__SSE2__)
// The values of sixteen digits at `digits`, a pair in each 16-bit lane: its byte in the low
// half. Lanes that held anything but hex digits set bits in `bad`.
inline __m128i SixteenHexDigits(const char* digits, __m128i& bad) noexcept {
  const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits));
  // c - '0' <= 9 or (c | 0x20) - 'a' <= 5, unsigned: only the digits and the letters a-f in
  // either case pass, and one of the two saturated excesses is then zero. The smaller of
  // the differences (the second plus ten) is the digit's value: the other one is 17 or more
  // for a letter, 217 or more for a digit.
  const __m128i digit = _mm_sub_epi8(text, _mm_set1_epi8('0'));
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(text, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  bad = _mm_or_si128(bad, _mm_min_epu8(_mm_subs_epu8(digit, _mm_set1_epi8(9)),
                                       _mm_subs_epu8(letter, _mm_set1_epi8(5))));
  const __m128i value = _mm_min_epu8(digit, _mm_add_epi8(letter, _mm_set1_epi8(10)));
  // A lane holds the pair's first digit in its low byte and its second in its high byte.
  const __m128i pair = _mm_or_si128(_mm_slli_epi16(value, 4), _mm_srli_epi16(value, 8));
  return _mm_and_si128(pair, _mm_set1_epi16(0x00FF));
}
#endif
}  // namespace detail

// Reads the 2 * out.size() hex digits (either case) of `digits`, two a byte, into `out`, as
// HexVal reads each pair when every character is a hex digit: "4fA0" -> {0x4F, 0xA0}. False
// when `digits` is not that long or holds any other character; `out` is then unspecified.
// Sixteen digits a step where SSE2 is there.
inline bool PlainHexBytes(std::string_view digits, std::span<std::uint8_t> out) noexcept {
  const std::size_t bytes = out.size();
  if (digits.size() != 2 * bytes) return false;
#if defined(__SSE2__)
  if (bytes >= 8) {
    const char* const text = digits.data();
    std::uint8_t* const to = out.data();
    __m128i bad = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
      const __m128i first = detail::SixteenHexDigits(text + 2 * i, bad);
      const __m128i second = detail::SixteenHexDigits(text + 2 * i + 16, bad);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(first, second));
    }
    for (; i + 8 <= bytes; i += 8) {
      const __m128i eight = detail::SixteenHexDigits(text + 2 * i, bad);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(eight, eight));
    }
    if (i < bytes) {  // the last sixteen digits, overlapping some already read
      i = bytes - 8;
      const __m128i eight = detail::SixteenHexDigits(text + 2 * i, bad);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(eight, eight));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) == 0xFFFF;
  }
#endif
  return detail::PlainHexBytesScalar(digits.data(), bytes, out.data());
}

}  // namespace tovrik
