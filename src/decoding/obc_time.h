// The satellite's on-board clock: seconds since 2000-01-01 12:00:00 (no time zone), turned
// into a calendar date-time and into text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovrik {

struct DateTime {
  int year, month, day, hour, minute, second;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// 2000-01-01 12:00:00 plus `seconds`; nothing for counts from 2^31 on, which the date
// arithmetic of the beacon format never produced.
std::optional<DateTime> ObcTimeToDate(double seconds) noexcept;

// Days since 1970-01-01 to the civil date, and back (proleptic Gregorian calendar).
DateTime CivilFromUnixSeconds(std::int64_t unixSeconds) noexcept;
std::int64_t UnixSecondsFromCivil(const DateTime& dt) noexcept;

enum class ObcTimeStyle {
  kDisplay,  // "YYYY-MM-DD HH:MM:SS", the time left off when it is exactly midnight
  kFull,     // always "YYYY-MM-DD HH:MM:SS"
};

// Formats a date-time as "YYYY-MM-DD HH:MM:SS" (or the date alone, see ObcTimeStyle).
std::string FormatDateTime(const DateTime& dt, ObcTimeStyle style = ObcTimeStyle::kFull);

// The text of ObcTimeToDate(seconds); empty when there is no date-time.
std::string FormatObcTime(std::uint32_t seconds, ObcTimeStyle style = ObcTimeStyle::kDisplay);

}  // namespace tovrik
