// Tests of the recognition of a date-time at the start of a time frame's text.
#include "decoding/time_frame.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tovrik {
namespace {

std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Every byte value at every place of a date-time, the rest kept: a digit place takes the ten
// digits only, any other place its own character only. A byte just past '9' or just
// before '0', or one that carries when a test adds to it (0xFA..0xFF), is no digit.
TEST(StartsWithDateTime, TakesDigitsAtTheDigitPlacesAndTheSeparatorsElsewhere) {
  constexpr std::string_view kValid = "2024-03-10 09:53:03";
  ASSERT_TRUE(StartsWithDateTime(BytesOf(kValid)));
  for (std::size_t at = 0; at < kValid.size(); ++at) {
    const bool digitPlace = kValid[at] >= '0' && kValid[at] <= '9';
    for (unsigned b = 0; b < 256; ++b) {
      std::vector<std::uint8_t> bytes = BytesOf(kValid);
      bytes[at] = static_cast<std::uint8_t>(b);
      const bool expected =
          digitPlace ? (b >= '0' && b <= '9') : b == static_cast<unsigned char>(kValid[at]);
      EXPECT_EQ(StartsWithDateTime(bytes), expected) << "place " << at << " byte " << b;
    }
  }
}

TEST(StartsWithDateTime, NeedsAllNineteenCharactersAndTakesAnythingAfterThem) {
  EXPECT_TRUE(StartsWithDateTime(BytesOf("0000-00-00 00:00:00")));
  EXPECT_TRUE(StartsWithDateTime(BytesOf("9999-99-99 99:99:99 and more")));
  EXPECT_FALSE(StartsWithDateTime(BytesOf("2024-03-10 09:53:0")));
  EXPECT_FALSE(StartsWithDateTime(BytesOf("")));
  EXPECT_FALSE(StartsWithDateTime(BytesOf(" 2024-03-10 09:53:03")));
}

}  // namespace
}  // namespace tovrik
