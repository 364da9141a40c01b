#include "decoding/obc_time.h"

#include <cstdio>

namespace tovrik {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kObcEpochUnixSeconds = 946728000;  // 2000-01-01 12:00:00
constexpr double kFirstUnrepresentable = 2147483648.0;    // 2^31 seconds

// Days since 1970-01-01 of a civil date, and back; after H. Hinnant's algorithms.
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) noexcept {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

DateTime CivilFromUnixSeconds(std::int64_t unixSeconds) noexcept {
  std::int64_t days = unixSeconds / kSecondsPerDay;
  std::int64_t rem = unixSeconds % kSecondsPerDay;
  if (rem < 0) {
    rem += kSecondsPerDay;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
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

std::optional<DateTime> ObcTimeToDate(double seconds) noexcept {
  if (!(seconds >= 0) || seconds >= kFirstUnrepresentable) return std::nullopt;
  return CivilFromUnixSeconds(kObcEpochUnixSeconds + static_cast<std::int64_t>(seconds));
}

std::string FormatDateTime(const DateTime& dt, ObcTimeStyle style) {
  char text[64];
  const bool midnight = dt.hour == 0 && dt.minute == 0 && dt.second == 0;
  int n;
  if (style == ObcTimeStyle::kDisplay && midnight) {
    n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", dt.year, dt.month, dt.day);
  } else {
    n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day,
                      dt.hour, dt.minute, dt.second);
  }
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string FormatObcTime(std::uint32_t seconds, ObcTimeStyle style) {
  const auto date = ObcTimeToDate(seconds);
  return date ? FormatDateTime(*date, style) : std::string();
}

}  // namespace tovrik
