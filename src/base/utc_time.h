// UTC times: the calendar (proleptic Gregorian), seconds and milliseconds since
// 1970-01-01 00:00:00 UTC, and the texts they are written as ("2018-12-22 20:15:33",
// "2018-12-22T20:15:33.000Z", "2018-12-22_201533").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrik {

struct DateTime {
  int year, month, day, hour, minute, second;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The satellite's on-board clock counts seconds from 2000-01-01 12:00:00 UTC.
inline constexpr std::int64_t kObcEpochUnixSeconds = 946728000;

constexpr bool IsLeapYear(int year) noexcept {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The days of `month` (1..12) in `year`.
constexpr int DaysInMonth(int year, int month) noexcept {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Seconds since 1970-01-01 00:00:00 to the date-time, and back; negative seconds are times
// before 1970.
DateTime CivilFromUnixSeconds(std::int64_t unixSeconds) noexcept;
std::int64_t UnixSecondsFromCivil(const DateTime& dt) noexcept;

// "YYYY-MM-DD HH:MM:SS", the form of receive times: 2018-12-22 20:15:33.
std::string FormatDateTime(const DateTime& dt);
// "YYYY-MM-DD": 2018-12-22.
std::string FormatDate(const DateTime& dt);
// FormatDateTime of a Unix time: 1545509733 -> "2018-12-22 20:15:33".
std::string UtcText(std::int64_t unixSeconds);

// The seconds of a receive time written exactly "YYYY-MM-DD HH:MM:SS" (a "T" may stand for
// the blank); nothing for any other text or for a date or time that does not exist.
std::optional<std::int64_t> ParseRxTime(std::string_view text) noexcept;

// ISO 8601 with milliseconds and "Z": 1545509733042 -> "2018-12-22T20:15:33.042Z".
std::string FormatIsoMilliseconds(std::int64_t unixMilliseconds);

// Stamps for file names, which sort in time order: to the second for files the user looks
// for (1797070500 -> "2026-12-12_101500"), to the millisecond for the program's own
// (1797070500123 -> "20261212-101500123").
std::string FileNameStamp(std::int64_t unixSeconds);
std::string FileNameStampMs(std::int64_t unixMilliseconds);

// The computer's clock: milliseconds since 1970, and the time as UtcText writes it.
std::int64_t UnixMillisecondsNow() noexcept;
std::string UtcNowText();

}  // namespace tovrik
