// The frames that carry a receive time: see time_frame.h.
#include "decoding/time_frame.h"

#include "base/utc_time.h"

namespace tovrik {
namespace {

constexpr char kPattern[] = "0000-00-00 00:00:00";  // '0' stands for any digit
constexpr std::size_t kPatternLength = sizeof kPattern - 1;

}  // namespace

bool StartsWithDateTime(std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.size() < kPatternLength) return false;
  for (std::size_t i = 0; i < kPatternLength; ++i) {
    const std::uint8_t b = bytes[i];
    const bool ok = kPattern[i] == '0' ? (b >= '0' && b <= '9') : b == kPattern[i];
    if (!ok) return false;
  }
  return true;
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
