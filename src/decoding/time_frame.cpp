#include "decoding/time_frame.h"

#include <cstring>

#include "decoding/obc_time.h"

namespace tovrik {
namespace {

constexpr char kPattern[] = "0000-00-00 00:00:00";  // '0' stands for any digit
constexpr std::size_t kPatternLength = sizeof kPattern - 1;

bool MatchesAt(const std::uint8_t* p) noexcept {
  for (std::size_t i = 0; i < kPatternLength; ++i) {
    const bool ok = kPattern[i] == '0' ? (p[i] >= '0' && p[i] <= '9') : p[i] == kPattern[i];
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool ContainsDateTime(std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.size() < kPatternLength) return false;
  // Candidates are found by the first '-', which stands 4 bytes into the pattern.
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* const last = begin + bytes.size() - kPatternLength;  // last start
  const std::uint8_t* p = begin + 4;
  while (p <= last + 4) {
    const auto* dash = static_cast<const std::uint8_t*>(
        std::memchr(p, '-', static_cast<std::size_t>(last + 5 - p)));
    if (dash == nullptr) return false;
    if (MatchesAt(dash - 4)) return true;
    p = dash + 1;
  }
  return false;
}

std::optional<std::string> BinaryTimeFrameText(std::span<const std::uint8_t> frame) {
  if (frame.size() != kBinaryTimeFrameLength || (frame[0] & 0x0F) != kKissTimestampCommand) {
    return std::nullopt;
  }
  std::uint64_t milliseconds = 0;
  for (std::size_t i = 1; i < kBinaryTimeFrameLength; ++i)
    milliseconds = milliseconds << 8 | frame[i];
  constexpr std::uint64_t kLastSecond = 253402300799;  // 9999-12-31 23:59:59
  const std::uint64_t seconds = milliseconds / 1000;
  if (seconds > kLastSecond) return std::nullopt;
  return FormatDateTime(CivilFromUnixSeconds(static_cast<std::int64_t>(seconds)));
}

}  // namespace tovrik
