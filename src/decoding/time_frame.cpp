// The frames that carry a receive time: see time_frame.h.
#include "decoding/time_frame.h"

#include <array>
#include <bit>
#include <cstring>

#include "base/utc_time.h"

namespace tovrik {
namespace {

constexpr char kPattern[] = "0000-00-00 00:00:00";  // '0' stands for any digit
constexpr std::size_t kPatternLength = sizeof kPattern - 1;

// Eight bytes of the pattern from `at`, as three words to test a word of text against: a
// digit place must have the high nibble 3 both as it is and with 6 added (so a low nibble of
// 0..9), any other place its character. The words are made the way the text's are read, so
// the byte order does not matter.
struct PatternWord {
  std::uint64_t mask, expected, add;
};

constexpr PatternWord PatternWordAt(std::size_t at) {
  std::array<std::uint8_t, 8> mask{}, expected{}, add{};
  for (std::size_t i = 0; i < 8; ++i) {
    const bool digit = kPattern[at + i] == '0';
    mask[i] = digit ? 0xF0 : 0xFF;
    expected[i] = digit ? 0x30 : static_cast<std::uint8_t>(kPattern[at + i]);
    add[i] = digit ? 0x06 : 0x00;
  }
  return {std::bit_cast<std::uint64_t>(mask), std::bit_cast<std::uint64_t>(expected),
          std::bit_cast<std::uint64_t>(add)};
}

// A byte that passes the first test is at most 0x3F or its exact character, so adding 6
// carries into no other byte unless that byte failed already.
bool MatchesPatternAt(const std::uint8_t* bytes, std::size_t at) noexcept {
  static constexpr std::array<PatternWord, 3> kWords = {PatternWordAt(0), PatternWordAt(8),
                                                        PatternWordAt(kPatternLength - 8)};
  const PatternWord& word = kWords[at == 0 ? 0 : at == 8 ? 1 : 2];
  std::uint64_t text;
  std::memcpy(&text, bytes + at, sizeof text);
  return ((text & word.mask) == word.expected) & (((text + word.add) & word.mask) == word.expected);
}

}  // namespace

// Three overlapping words of eight bytes cover the nineteen.
bool StartsWithDateTime(std::span<const std::uint8_t> bytes) noexcept {
  static_assert(kPatternLength > 16 && kPatternLength <= 24);
  if (bytes.size() < kPatternLength) return false;
  return MatchesPatternAt(bytes.data(), 0) & MatchesPatternAt(bytes.data(), 8) &
         MatchesPatternAt(bytes.data(), kPatternLength - 8);
}

std::optional<BinaryTime> BinaryTimeFrameTime(std::span<const std::uint8_t> frame) {
  if (frame.size() != kBinaryTimeFrameLength || (frame[0] & 0x0F) != kKissTimestampCommand) {
    return std::nullopt;
  }
  std::uint64_t milliseconds = 0;
  for (std::size_t i = 1; i < kBinaryTimeFrameLength; ++i)
    milliseconds = milliseconds << 8 | frame[i];
  constexpr std::uint64_t kLastSecond = 253402300799;  // 9999-12-31 23:59:59
  const std::uint64_t seconds = milliseconds / 1000;
  if (seconds > kLastSecond) return std::nullopt;
  return BinaryTime{UtcText(static_cast<std::int64_t>(seconds)),
                    static_cast<std::uint16_t>(milliseconds % 1000)};
}

std::optional<std::string> BinaryTimeFrameText(std::span<const std::uint8_t> frame) {
  auto time = BinaryTimeFrameTime(frame);
  if (!time) return std::nullopt;
  return std::move(time->text);
}

}  // namespace tovrik
