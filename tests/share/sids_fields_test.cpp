// The fields of a SiDS request: the receive time in ISO form, the position with its
// hemispheres, the frame, the satellite's call sign, and the form encoding.
#include <gtest/gtest.h>

#include "base/version.h"
#include "share/sids_fields.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

// Valid times turn the space into T and gain .000 and Z. The rest come back empty: hour 24, month
// 13, April 31, second 60, a T or a one-digit second in the input, a trailing space, leading
// bytes, a time before 1970, and no time at all. 1900 is no leap year, being a century not
// divisible by 400.
TEST(SidsFields, ReceiveTimesBecomeIsoWithMillisecondsAndZ) {
  const std::pair<std::string, std::string> cases[] = {
      {"2018-12-22 20:15:33", "2018-12-22T20:15:33.000Z"},
      {"2024-02-29 23:59:59", "2024-02-29T23:59:59.000Z"},  // a leap day
      {"2000-02-29 00:00:00", "2000-02-29T00:00:00.000Z"},  // 2000 was a leap year
      {"2023-02-29 12:00:00", ""},                          // 2023 was not
      {"1900-02-29 12:00:00", ""},
      {"2018-12-22 24:00:00", ""},
      {"2018-13-01 00:00:00", ""},
      {"2018-04-31 00:00:00", ""},
      {"2018-12-22 20:15:60", ""},
      {"2018-12-22T20:15:33", ""},
      {"2018-12-22 20:15:3", ""},
      {"2018-12-22 20:15:33 ", ""},
      {"xx2018-12-22 20:15", ""},  // what a time frame with leading bytes leaves
      {"1969-12-31 23:59:59", ""},
      {"", ""},
  };
  for (const auto& [rxTime, iso] : cases) {
    SCOPED_TRACE(rxTime);
    // value_or("") turns a rejected time into the empty string that the failing cases expect.
    EXPECT_EQ(IsoTimestamp(rxTime).value_or(""), iso);
  }
}

TEST(SidsFields, PositionsArePositiveWithTheirHemisphere) {
  // Each value goes through both formatters. The sign becomes the hemisphere letter, and zero
  // counts as north and east. Four decimals are kept, so 12.345678 rounds to 12.3457. -180 is
  // formatted as a latitude too, so neither formatter checks the range.
  const std::tuple<double, std::string, std::string> cases[] = {
      {48.1372, "48.1372N", "48.1372E"},   {11.5761, "11.5761N", "11.5761E"},
      {-33.8688, "33.8688S", "33.8688W"},  {-0.5, "0.5000S", "0.5000W"},
      {0, "0.0000N", "0.0000E"},           {-180, "180.0000S", "180.0000W"},
      {12.345678, "12.3457N", "12.3457E"},
  };
  for (const auto& [degrees, latitude, longitude] : cases) {
    SCOPED_TRACE(degrees);
    EXPECT_EQ(FormatLatitude(degrees), latitude);
    EXPECT_EQ(FormatLongitude(degrees), longitude);
  }
}

TEST(SidsFields, OnlyTheSatellitesSourceCallSignMatches) {
  const testing::Bytes frame = testing::WorkedExample();  // CQ -> SAT1, SSID 0
  testing::Bytes ssid5 = frame;
  // Byte 13 is the last byte of the source address. 0xE1 keeps the bits around the SSID field, and
  // 5 << 1 writes SSID 5 into bits 1 to 4.
  ssid5[13] = static_cast<std::uint8_t>((ssid5[13] & 0xE1) | (5 << 1));
  // The source as the beacon decoder reads it, and the window shows it: 0x83 is a half
  // between "A" and "B", which goes to the even "B".
  testing::Bytes odd = frame;
  odd[8] = 0x83;
  // A call without a suffix matches only SSID 0, and SAT1-5 only SSID 5. A shorter or longer call
  // and the destination CQ never match. After the change to byte 8, only SBT1 matches.
  const std::tuple<const testing::Bytes*, std::string, bool> cases[] = {
      {&frame, "SAT1", true},   {&frame, "SAT1-5", false}, {&frame, "SAT", false},
      {&frame, "SAT12", false}, {&frame, "CQ", false},     {&ssid5, "SAT1-5", true},
      {&ssid5, "SAT1", false},  {&odd, "SAT1", false},     {&odd, "SBT1", true},
  };
  for (const auto& [bytes, call, matches] : cases) {
    SCOPED_TRACE(call);
    EXPECT_EQ(SourceIs(*bytes, call), matches);
  }
  // 13 bytes end one short of the 14 that the destination and source addresses take.
  EXPECT_FALSE(SourceIs(std::span(frame).first(13), "SAT1"));  // too short for an address
}

TEST(SidsFields, RequestHasEveryFieldInOrder) {
  ShareSettings settings;
  settings.norad = 43880;
  settings.callsign = "DL1ABC";
  settings.latitude = 48.1372;
  settings.longitude = -11.5761;
  const testing::Bytes frame = testing::WorkedExample();
  // The timestamp is passed in ISO form and taken as given; the negative longitude becomes
  // 11.5761W.
  const SidsFields fields = MakeSidsFields(settings, frame, "2018-12-22T20:15:33.000Z");
  // The fields compare as a sequence, so order counts: longitude comes before latitude, and
  // locator is always longLat.
  const SidsFields expected = {
      {"noradID", "43880"},
      {"source", "DL1ABC"},
      {"timestamp", "2018-12-22T20:15:33.000Z"},
      {"frame", std::string(testing::kWorkedExampleHex)},
      {"locator", "longLat"},
      {"longitude", "11.5761W"},
      {"latitude", "48.1372N"},
      {"version", std::string(kProgramVersion)},
  };
  EXPECT_EQ(fields, expected);
  // The timestamp's colons become %3A while the hex frame and the version pass unchanged; pairs
  // are joined by & in field order.
  EXPECT_EQ(FormEncode(fields),
            "noradID=43880&source=DL1ABC&timestamp=2018-12-22T20%3A15%3A33.000Z&frame=" +
                std::string(testing::kWorkedExampleHex) +
                "&locator=longLat&longitude=11.5761W&latitude=48.1372N&version=" +
                std::string(kProgramVersion));
}

TEST(SidsFields, ABeaconIsSharedOnlyFromTheSatelliteAndWithACalendarTime) {
  ShareSettings settings;
  settings.norad = 43880;
  settings.callsign = "DL1ABC";
  settings.latitude = 48.1372;
  settings.longitude = 11.5761;
  settings.satCallsign = "SAT1";
  testing::Bytes other = testing::WorkedExample();
  // Byte 7 is the source's first character, stored shifted left one bit, so the source now reads
  // XAT1.
  other[7] = 'X' << 1;
  NotShared why{};
  const auto fields =
      BeaconFields(settings, testing::WorkedExample(), "2018-12-22 20:15:33", std::nullopt, why);
  ASSERT_TRUE(fields);
  // Index 2 is the timestamp, the third field in the order the request test checks.
  EXPECT_EQ(fields->at(2).second, "2018-12-22T20:15:33.000Z");
  // why is set on each refusal: another source gives kOtherSource, and an empty receive time gives
  // kNoReceiveTime.
  EXPECT_FALSE(BeaconFields(settings, other, "2018-12-22 20:15:33", std::nullopt, why));
  EXPECT_EQ(why, NotShared::kOtherSource);
  EXPECT_FALSE(BeaconFields(settings, testing::WorkedExample(), "", std::nullopt, why));
  EXPECT_EQ(why, NotShared::kNoReceiveTime);
}

// Fault: binary time frames carry milliseconds, but the request said «...07.000Z», and the
// SatNOGS DB keeps what it is sent.
TEST(SidsFields, TheReceiveTimesMillisecondsReachTheTimestamp) {
  // Milliseconds are padded to three digits, so 7 gives .007; no value reads the same as 0.
  const std::tuple<std::optional<std::uint16_t>, std::string> cases[] = {
      {250, "2025-06-01T14:02:07.250Z"},          {0, "2025-06-01T14:02:07.000Z"},
      {999, "2025-06-01T14:02:07.999Z"},          {7, "2025-06-01T14:02:07.007Z"},
      {std::nullopt, "2025-06-01T14:02:07.000Z"},
  };
  ShareSettings settings;
  settings.norad = 43880;
  settings.callsign = "DL1ABC";
  settings.latitude = 48.1372;
  settings.longitude = 11.5761;
  settings.satCallsign = "SAT1";
  for (const auto& [millis, iso] : cases) {
    SCOPED_TRACE(iso);
    EXPECT_EQ(IsoTimestamp("2025-06-01 14:02:07", millis).value_or(""), iso);
    NotShared why{};
    const auto fields =
        BeaconFields(settings, testing::WorkedExample(), "2025-06-01 14:02:07", millis, why);
    ASSERT_TRUE(fields);
    // FormField decodes the %3A escapes, so the encoded request yields the plain ISO text.
    EXPECT_EQ(FormField(FormEncode(*fields), "timestamp"), iso);
  }
}

// Some SiDS servers read only the query: the fields go there as well as into the body.
TEST(SidsFields, TheQueryCarriesTheBodysFields) {
  const std::string body = "noradID=43880&timestamp=2018-12-22T20%3A15%3A33.000Z&frame=86A2";
  // A URL without a query gains ? and the body; an existing query gains & and the body; a bare
  // trailing ? takes the body directly; a fragment is dropped before the ? is added.
  const std::pair<std::string, std::string> cases[] = {
      {"https://db.satnogs.org/api/telemetry/", "https://db.satnogs.org/api/telemetry/?" + body},
      {"http://x/api/?key=k", "http://x/api/?key=k&" + body},
      {"http://x/api/?", "http://x/api/?" + body},
      {"http://x/api/#part", "http://x/api/?" + body},
  };
  for (const auto& [url, address] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(SidsPostUrl(url, body), address);
  }
  EXPECT_EQ(FormField(body, "timestamp"), "2018-12-22T20:15:33.000Z");
  EXPECT_EQ(FormField(body, "frame"), "86A2");
  // Only a whole name matches, so a prefix of frame finds nothing.
  EXPECT_EQ(FormField(body, "fram"), "");
  EXPECT_EQ(FormField("a+b=x%26y%3Dz%2F%2B%25&c=%zz", "a b"), "");  // names are not decoded
  // In values, + becomes a space and each %XX becomes its byte.
  EXPECT_EQ(FormField("a=x%26y%3Dz%2F%2B%25+1&c=%zz", "a"), "x&y=z/+% 1");
  // An escape that is not hex is kept as written.
  EXPECT_EQ(FormField("a=x%26y%3Dz%2F%2B%25+1&c=%zz", "c"), "%zz");
}

TEST(SidsFields, FormEncodingEscapesEverythingButUnreservedCharacters) {
  // A space becomes +. Reserved characters and each byte of the UTF-8 é become uppercase %XX,
  // while ~ - . _ stay as they are.
  const SidsFields fields = {{"a b", "x&y=z/+%"}, {"source", "PA/DL1ABC"}, {"u", "\xC3\xA9~-._"}};
  EXPECT_EQ(FormEncode(fields), "a+b=x%26y%3Dz%2F%2B%25&source=PA%2FDL1ABC&u=%C3%A9~-._");
}

}  // namespace
}  // namespace tovrik
