// The on-board clock's dates and texts: see obc_time.h.
#include "decoding/obc_time.h"

namespace tovrik {
namespace {

constexpr double kFirstUnrepresentable = 2147483648.0;  // 2^31 seconds

}  // namespace

std::optional<DateTime> ObcTimeToDate(double seconds) noexcept {
  // !(seconds >= 0) also rejects NaN, since every comparison with NaN is false; the upper bound
  // keeps the cast within range.
  if (!(seconds >= 0) || seconds >= kFirstUnrepresentable) return std::nullopt;
  return CivilFromUnixSeconds(kObcEpochUnixSeconds + static_cast<std::int64_t>(seconds));
}

std::string FormatObcTime(std::uint32_t seconds, ObcTimeStyle style) {
  const auto date = ObcTimeToDate(seconds);
  // A uint32 at or past 2^31, say 3000000000, gives an empty string.
  if (!date) return {};
  const bool midnight = date->hour == 0 && date->minute == 0 && date->second == 0;
  // In display style, a time of exactly 00:00:00 shows only the date.
  return style == ObcTimeStyle::kDisplay && midnight ? FormatDate(*date) : FormatDateTime(*date);
}

}  // namespace tovrik
