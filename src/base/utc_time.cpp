// UTC times and their texts: see utc_time.h.
#include "base/utc_time.h"

#include <chrono>
#include <cstdio>

namespace tovrik {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::size_t kRxTimeLength = 19;  // "YYYY-MM-DD HH:MM:SS"

// Days since 1970-01-01 of a civil date; after H. Hinnant's algorithms.
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) noexcept {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the end of a year.
  y -= m <= 2;
  // era is the 400-year cycle; subtracting 399 makes the division round down for negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // doy counts days from March 1: (153 * m' + 2) / 5 gives the days before month m' counted from
  // March, e.g. 0 for March and 31 for April.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 days separate 0000-03-01 from 1970-01-01. For 1970-01-01: y 1969, era 4, yoe 369, doy
  // 306, doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Whole seconds and the milliseconds after them (0..999), also before 1970.
struct SecondsAndMs {
  std::int64_t seconds;
  int ms;
};

constexpr SecondsAndMs SplitMilliseconds(std::int64_t unixMilliseconds) noexcept {
  // Integer division truncates toward zero, so -1 ms gives seconds 0 and ms -1, which the step
  // below turns into seconds -1 and ms 999.
  std::int64_t seconds = unixMilliseconds / 1000;
  std::int64_t ms = unixMilliseconds % 1000;
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  return {seconds, static_cast<int>(ms)};
}

// The number written by the `count` digits at `at`, or -1 when one is no digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) noexcept {
  int value = 0;
  // Callers keep at + count within the text; ParseRxTime has already checked the length of 19.
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The date-time's fields, then `ms`, through `format`, which uses as many of them as it
// needs, in that order.
std::string Printed(const char* format, const DateTime& t, int ms = 0) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, format, t.year, t.month, t.day, t.hour, t.minute,
                              t.second, ms);
  // A negative result from snprintf, meaning a failure, gives an empty text.
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string PrintedMs(const char* format, std::int64_t unixMilliseconds) {
  const auto [seconds, ms] = SplitMilliseconds(unixMilliseconds);
  return Printed(format, CivilFromUnixSeconds(seconds), ms);
}

}  // namespace

DateTime CivilFromUnixSeconds(std::int64_t unixSeconds) noexcept {
  std::int64_t days = unixSeconds / kSecondsPerDay;
  std::int64_t rem = unixSeconds % kSecondsPerDay;
  // Floor correction as in SplitMilliseconds: -1 s becomes day -1 with 86399 s left, i.e.
  // 1969-12-31 23:59:59.
  if (rem < 0) {
    rem += kSecondsPerDay;
    --days;
  }
  // z counts days from 0000-03-01, the inverse of DaysFromCivil's offset.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // The corrections for doe 1460, 36524 and 146096 remove the leap days, so yoe stays within
  // 0..399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so its values 10 and 11 are January and February.
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
  // For 1545509733: 17887 days and 72933 s are left, i.e. 20:15:33 on 2018-12-22.
  return DateTime{year,
                  month,
                  day,
                  static_cast<int>(rem / 3600),
                  static_cast<int>(rem % 3600 / 60),
                  static_cast<int>(rem % 60)};
}

std::int64_t UnixSecondsFromCivil(const DateTime& dt) noexcept {
  return DaysFromCivil(dt.year, dt.month, dt.day) * kSecondsPerDay + dt.hour * 3600 +
         dt.minute * 60 + dt.second;
}

std::string FormatDateTime(const DateTime& dt) {
  return Printed("%04d-%02d-%02d %02d:%02d:%02d", dt);
}

std::string FormatDate(const DateTime& dt) { return Printed("%04d-%02d-%02d", dt); }

std::string UtcText(std::int64_t unixSeconds) {
  return FormatDateTime(CivilFromUnixSeconds(unixSeconds));
}

std::optional<std::int64_t> ParseRxTime(std::string_view text) noexcept {
  if (text.size() != kRxTimeLength) return std::nullopt;
  // A 'T' is accepted in place of the blank, which lets ParseUtcArgument pass ISO texts through.
  if (text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const DateTime dt{Digits(text, 0, 4),  Digits(text, 5, 2),  Digits(text, 8, 2),
                    Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2)};
  // Digits gives -1 for any non-digit, which these range checks refuse. DaysInMonth runs only
  // after the month is known to be 1..12, so its table index stays in range.
  if (dt.year < 0 || dt.month < 1 || dt.month > 12 || dt.day < 1 ||
      dt.day > DaysInMonth(dt.year, dt.month) || dt.hour < 0 || dt.hour > 23 || dt.minute < 0 ||
      dt.minute > 59 || dt.second < 0 || dt.second > 59) {
    return std::nullopt;
  }
  return UnixSecondsFromCivil(dt);
}

std::string FormatIsoMilliseconds(std::int64_t unixMilliseconds) {
  return PrintedMs("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", unixMilliseconds);
}

std::string FileNameStamp(std::int64_t unixSeconds) {
  // Fields are zero-padded and ordered from year to second, so the names sort in time order.
  return Printed("%04d-%02d-%02d_%02d%02d%02d", CivilFromUnixSeconds(unixSeconds));
}

std::string FileNameStampMs(std::int64_t unixMilliseconds) {
  return PrintedMs("%04d%02d%02d-%02d%02d%02d%03d", unixMilliseconds);
}

std::int64_t UnixMillisecondsNow() noexcept {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

// The milliseconds are rounded down to the second, also before 1970.
std::string UtcNowText() { return UtcText(SplitMilliseconds(UnixMillisecondsNow()).seconds); }

}  // namespace tovrik
