// Receive times: see rx_time.h.
#include "decoding/rx_time.h"

#include <chrono>

#include "decoding/obc_time.h"

namespace tovrik {
namespace {

// The one length accepted, so the separators sit at the fixed offsets 4, 7, 10, 13 and 16 checked
// below.
constexpr std::size_t kRxTimeLength = 19;  // "YYYY-MM-DD HH:MM:SS"

// The number written by the `count` digits at `at`, or -1 when one is no digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) noexcept {
  int value = 0;
  // The caller checks the length first, so every offset read here lies within the text.
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

int DaysInMonth(int year, int month) noexcept {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The Gregorian rule: 2000 is a leap year, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::int64_t> ParseRxTime(std::string_view text) noexcept {
  if (text.size() != kRxTimeLength) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const DateTime dt{Digits(text, 0, 4),  Digits(text, 5, 2),  Digits(text, 8, 2),
                    Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2)};
  // The checks run left to right, so DaysInMonth only sees a month of 1..12, and a -1 from Digits
  // fails the first range it meets; "2023-02-29 10:00:00" fails on day 29 > 28.
  if (dt.year < 0 || dt.month < 1 || dt.month > 12 || dt.day < 1 ||
      dt.day > DaysInMonth(dt.year, dt.month) || dt.hour < 0 || dt.hour > 23 || dt.minute < 0 ||
      dt.minute > 59 || dt.second < 0 || dt.second > 59) {
    return std::nullopt;
  }
  return UnixSecondsFromCivil(dt);
}

std::string UtcNowText() {
  const auto now = std::chrono::system_clock::now();
  // duration_cast truncates, dropping the fraction of a second that the text has no room for.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
  return FormatDateTime(CivilFromUnixSeconds(seconds.count()));
}

}  // namespace tovrik
