// The satellite's on-board clock: seconds since 2000-01-01 12:00:00 (no time zone), turned
// into a calendar date-time and into text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/utc_time.h"

namespace tovrik {

// 2000-01-01 12:00:00 plus `seconds`; nothing for counts from 2^31 on, which the date
// arithmetic of the beacon format never produced.
std::optional<DateTime> ObcTimeToDate(double seconds) noexcept;

enum class ObcTimeStyle {
  kDisplay,  // "YYYY-MM-DD HH:MM:SS", the time left off when it is exactly midnight
  kFull,     // always "YYYY-MM-DD HH:MM:SS"
};

// The text of ObcTimeToDate(seconds); empty when there is no date-time.
std::string FormatObcTime(std::uint32_t seconds, ObcTimeStyle style = ObcTimeStyle::kDisplay);

}  // namespace tovrik
