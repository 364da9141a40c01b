// The SatNOGS DB page parser: what an element gives or why it is skipped, bodies that are no
// page, the timestamps it takes, and the next page's address in a Link header.
#include <gtest/gtest.h>

#include <string>

#include "base/utc_argument.h"
#include "download/satnogs_page.h"

namespace tovrik {
namespace {

// Wraps members in braces as one JSON object; Good gives the three members a frame needs, with the
// timestamp left to vary.
std::string Element(const std::string& members) { return "{" + members + "}"; }
std::string Good(const std::string& ts = "2024-03-10T09:47:43Z") {
  return R"("frame":"A0B2","timestamp":")" + ts + R"(","observer":"DL1ABC-JN58")";
}

// objects counts every array element and skipped those that give no frame; those counts are
// checked only for well-formed pages, and wellFormed must agree with an empty error.
TEST(SatnogsPage, EachElementGivesAFrameOrIsCountedAsSkipped) {
  struct Case {
    const char* what;
    std::string body;
    bool wellFormed;
    std::size_t frames;
    std::int64_t objects, skipped;
  };
  // Only top-level members count, so a "frame" inside "decoded" is passed over. A page cut short
  // gives no frames though a good element came before the cut, and bodies that are no array, or
  // not valid UTF-8, are not well-formed.
  const Case cases[] = {
      {"an empty page", "[]", true, 0, 0, 0},
      {"two frames, other members passed over",
       "[" + Element(Good() + R"(,"decoded":{"frame":"FF","timestamp":1},"schema":null)") + "," +
           Element(R"("norad_cat_id":43880,)" + Good()) + "]",
       true, 2, 2, 0},
      {"lower case hex",
       "[" + Element(R"("frame":"a0b2","timestamp":"2024-03-10T09:47:43Z")") + "]", true, 1, 1, 0},
      {"not hex", "[" + Element(R"("frame":"A0G2","timestamp":"2024-03-10T09:47:43Z")") + "]", true,
       0, 1, 1},
      {"an odd count of digits",
       "[" + Element(R"("frame":"A0B","timestamp":"2024-03-10T09:47:43Z")") + "]", true, 0, 1, 1},
      {"an empty frame", "[" + Element(R"("frame":"","timestamp":"2024-03-10T09:47:43Z")") + "]",
       true, 0, 1, 1},
      {"a frame that is a number",
       "[" + Element(R"("frame":42,"timestamp":"2024-03-10T09:47:43Z")") + "]", true, 0, 1, 1},
      {"no frame", "[" + Element(R"("timestamp":"2024-03-10T09:47:43Z")") + "]", true, 0, 1, 1},
      {"no timestamp", "[" + Element(R"("frame":"A0B2")") + "]", true, 0, 1, 1},
      {"a timestamp in 1970", "[" + Element(Good("1970-01-01T00:00:00Z")) + "]", true, 0, 1, 1},
      {"a timestamp in 9999", "[" + Element(Good("9999-12-31T23:59:59Z")) + "]", true, 0, 1, 1},
      {"a timestamp that is no time", "[" + Element(Good("yesterday")) + "]", true, 0, 1, 1},
      {"elements that are no objects", R"([1,"x",null,[{"frame":"A0B2"}],true])", true, 0, 5, 5},
      {"a good element among bad ones", "[7," + Element(Good()) + ",{}]", true, 1, 3, 2},
      {"an object, not an array", R"({"detail":"Invalid token."})", false, 0, 0, 0},
      {"a page cut short", "[" + Element(Good()) + ",{\"frame\":\"A0", false, 0, 2, 0},
      {"an HTML page", "<!DOCTYPE html><html>Log in</html>", false, 0, 0, 0},
      {"an empty body", "", false, 0, 0, 0},
      {"a string", R"("[]")", false, 0, 0, 0},
      {"bytes that are no UTF-8", "[\"\xff\xfe\"]", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SatnogsPage page = ParseSatnogsPage(c.body);
    EXPECT_EQ(page.wellFormed, c.wellFormed) << page.error;
    EXPECT_EQ(page.wellFormed, page.error.empty());
    EXPECT_EQ(page.frames.size(), c.frames);
    if (c.wellFormed) {
      EXPECT_EQ(page.objects, c.objects);
      EXPECT_EQ(page.skipped, c.skipped);
    }
  }
}

// Hex becomes bytes in order, the timestamp milliseconds since the epoch, and a missing observer
// an empty string.
TEST(SatnogsPage, AFrameKeepsItsBytesTimeAndObserver) {
  const SatnogsPage page =
      ParseSatnogsPage("[" + Element(Good()) + "," +
                       Element(R"("frame":"00FF","timestamp":"2024-03-10T09:47:44Z")") + "]");
  ASSERT_EQ(page.frames.size(), 2u);
  EXPECT_EQ(page.frames[0].frame, (std::vector<std::uint8_t>{0xA0, 0xB2}));
  EXPECT_EQ(page.frames[0].timestampMs, *ParseUtcArgument("2024-03-10T09:47:43Z"));
  EXPECT_EQ(page.frames[0].observer, "DL1ABC-JN58");
  EXPECT_EQ(page.frames[1].observer, "");
}

TEST(SatnogsPage, TimestampsAsTheApiWritesThem) {
  // Fractions are milliseconds: one digit means tenths, six are cut to three, and +00:00 reads as
  // Z. A date alone, an empty or non-digit fraction, a day that does not exist, and the years 1999
  // and 2100 give no time.
  const std::int64_t base = *ParseUtcArgument("2024-03-10T09:47:43Z");
  const struct {
    const char* text;
    std::optional<std::int64_t> ms;
  } cases[] = {
      {"2024-03-10T09:47:43Z", base},
      {"2024-03-10T09:47:43.250Z", base + 250},
      {"2024-03-10T09:47:43.5Z", base + 500},
      {"2024-03-10T09:47:43.123456Z", base + 123},
      {"2024-03-10T09:47:43+00:00", base},
      {"2024-03-10T09:47:43.250+00:00", base + 250},
      {"2024-03-10", std::nullopt},
      {"2024-03-10T09:47:43.Z", std::nullopt},
      {"2024-03-10T09:47:43.2a0Z", std::nullopt},
      {"2024-02-30T09:47:43Z", std::nullopt},
      {"1999-12-31T23:59:59Z", std::nullopt},
      {"2100-01-01T00:00:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSatnogsTimestamp(c.text), c.ms);
  }
}

// The URL between angle brackets is returned as written, cursor included, for the entry whose rel
// holds the token next, in any case and among other tokens; commas and semicolons inside the
// brackets do not split it. A rel without next, as "nextpage", an unclosed bracket or an empty
// header give an empty string.
TEST(SatnogsPage, TheNextPageIsTakenFromTheLinkHeaderAsGiven) {
  const struct {
    const char* link;
    const char* next;
  } cases[] = {
      {R"(<https://db.satnogs.org/api/telemetry/?cursor=cD0yMDI0&satellite=43880>; rel="next")",
       "https://db.satnogs.org/api/telemetry/?cursor=cD0yMDI0&satellite=43880"},
      {R"(<https://x/?page=1>; rel="prev", <https://x/?page=3>; rel="next")", "https://x/?page=3"},
      {R"(<https://x/?page=3>; rel="next", <https://x/?page=9>; rel="last")", "https://x/?page=3"},
      {R"(<https://x/?a=1,2;b=3>; title="a, b"; REL=next)", "https://x/?a=1,2;b=3"},
      {R"(<https://x/?page=3>; rel="next last")", "https://x/?page=3"},
      {R"(<https://x/?page=1>; rel="prev")", ""},
      {R"(<https://x/?page=1>; rel="nextpage")", ""},
      {"", ""},
      {"<https://x/?page=1; rel=\"next\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(NextPageUrl(c.link), c.next);
  }
}

}  // namespace
}  // namespace tovrik
