// UTC times: the calendar both ways round leap days and the epochs, the receive-time text
// read and written, ISO 8601 with milliseconds and the file-name stamps.
#include "base/utc_time.h"

#include <gtest/gtest.h>

namespace tovrik {
namespace {

// Each case is converted both ways, so the two functions must be inverses on these dates. The
// dates cover a leap day of a year divisible by 400, the missing 29th of 1900, seconds past 2^31,
// and negative seconds before 1970. kObcEpochUnixSeconds must fall on 2000-01-01 at noon.
TEST(UtcTime, CivilDateAndUnixSecondsBothWays) {
  const struct {
    std::int64_t seconds;
    DateTime dt;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59}},
      {kObcEpochUnixSeconds, {2000, 1, 1, 12, 0, 0}},
      {951782400, {2000, 2, 29, 0, 0, 0}},  // 2000 is a leap year (divisible by 400)
      {951868800, {2000, 3, 1, 0, 0, 0}},
      {-2203891200, {1900, 3, 1, 0, 0, 0}},  // 1900 is none: March follows February 28
      {4107542399, {2100, 2, 28, 23, 59, 59}},
      {1709251199, {2024, 2, 29, 23, 59, 59}},
      {2147483648, {2038, 1, 19, 3, 14, 8}},  // past 32-bit seconds
      {-11670998400, {1600, 2, 29, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(CivilFromUnixSeconds(c.seconds), c.dt);
    EXPECT_EQ(UnixSecondsFromCivil(c.dt), c.seconds);
  }
}

// Years divisible by 4 are leap years, except centuries that are not divisible by 400; so February
// has 29 days in 2024 but 28 in 2100.
TEST(UtcTime, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
  EXPECT_EQ(DaysInMonth(2023, 12), 31);
}

// A space or a 'T' may separate the date from the time, and nothing may follow the seconds. Each
// field must be all digits and lie within its real range, including the length of that month in
// that year. Anything else gives nullopt.
TEST(ParseRxTime, AcceptsOnlyRealDateTimesInTheReadersForm) {
  const struct {
    std::string_view text;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {"1970-01-01 00:00:00", 0},
      {"2018-12-22 20:15:33", 1545509733},
      {"2018-12-22T20:15:33", 1545509733},
      {"2024-02-29 23:59:59", 1709251199},
      {"1969-12-31 23:59:59", -1},
      {"2023-02-29 12:00:00", std::nullopt},  // no leap year
      {"2100-02-29 12:00:00", std::nullopt},
      {"2018-04-31 00:00:00", std::nullopt},
      {"2018-00-10 00:00:00", std::nullopt},
      {"2018-12-00 00:00:00", std::nullopt},
      {"2018-13-01 00:00:00", std::nullopt},
      {"2018-12-22 24:00:00", std::nullopt},
      {"2018-12-22 20:60:00", std::nullopt},
      {"2018-12-22 20:15:60", std::nullopt},  // no leap seconds
      {"2018-12-22 20:15", std::nullopt},
      {"2018-12-22 20:15:33Z", std::nullopt},
      {"2018/12/22 20:15:33", std::nullopt},
      {"2018-12-2a 20:15:33", std::nullopt},
      {"2018-12-22 +0:15:33", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseRxTime(c.text), c.seconds);
  }
}

// One instant is written five ways and must agree in all of them. The plain text must also read
// back to the same second.
TEST(UtcTime, TextsOfOneInstant) {
  const struct {
    std::int64_t ms;
    std::string_view text, iso, stamp, stampMs;
  } cases[] = {
      {1545509733000, "2018-12-22 20:15:33", "2018-12-22T20:15:33.000Z", "2018-12-22_201533",
       "20181222-201533000"},
      {1709251199999, "2024-02-29 23:59:59", "2024-02-29T23:59:59.999Z", "2024-02-29_235959",
       "20240229-235959999"},
      {1797070500123, "2026-12-12 10:15:00", "2026-12-12T10:15:00.123Z", "2026-12-12_101500",
       "20261212-101500123"},
      {0, "1970-01-01 00:00:00", "1970-01-01T00:00:00.000Z", "1970-01-01_000000",
       "19700101-000000000"},
      // Before 1970 the milliseconds still count forwards from the second before.
      {-1, "1969-12-31 23:59:59", "1969-12-31T23:59:59.999Z", "1969-12-31_235959",
       "19691231-235959999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    // This is floor division. For -1 ms it gives (-1 - 999) / 1000 = -1, which is 1969-12-31
    // 23:59:59 with 999 ms. Plain truncating division would give second 0.
    const std::int64_t seconds = c.ms >= 0 ? c.ms / 1000 : (c.ms - 999) / 1000;
    EXPECT_EQ(UtcText(seconds), c.text);
    EXPECT_EQ(ParseRxTime(c.text), seconds);
    EXPECT_EQ(FormatIsoMilliseconds(c.ms), c.iso);
    EXPECT_EQ(FileNameStamp(seconds), c.stamp);
    EXPECT_EQ(FileNameStampMs(c.ms), c.stampMs);
  }
  // Only the date fields are written; the time of day is dropped.
  EXPECT_EQ(FormatDate({2000, 1, 2, 12, 0, 0}), "2000-01-02");
}

// The clock is read before and after, in whole seconds. The second read back from UtcNowText must
// lie between them.
TEST(UtcTime, NowIsTheComputersClock) {
  const std::int64_t before = UnixMillisecondsNow() / 1000;
  const std::optional<std::int64_t> now = ParseRxTime(UtcNowText());
  ASSERT_TRUE(now.has_value());
  EXPECT_GE(*now, before);
  EXPECT_LE(*now, UnixMillisecondsNow() / 1000);
}

}  // namespace
}  // namespace tovrik
