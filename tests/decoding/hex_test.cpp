// Tests of reading hex texts as the SatNOGS reader reads each byte pair.
#include "decoding/hex.h"

#include <gtest/gtest.h>

#include "base/hex_digits.h"

namespace tovrik {
namespace {

TEST(HexVal, ReadsHexTextsAsTheLogFormatsWriteThem) {
  const struct {
    std::string_view text;
    std::int32_t value;
  } cases[] = {
      {"4F", 79},       {"ff", 255},      {"1G", 1},
      {"G1", 0},        {"7", 7},         {" 7", 7},
      {"7 ", 7},        {"\t7", 7},       {"", 0},
      {"00", 0},        {"0x1F", 31},     {"0X1f", 31},
      {"&H20", 32},     {"&h20", 32},     {"0x", 0},
      {"&H", 0},        {"x1", 0},        {"1 2", 0x12},
      {"\n\n1", 1},     {"\r1", 0},       {"7FFFFFFF", 0x7FFFFFFF},
      {"FFFFFFFF", -1}, {"000000001", 1}, {"123456789", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: '" << c.text << "'");
    EXPECT_EQ(HexVal(c.text), c.value);
  }
}

TEST(HexByte, WritesTwoUpperCaseDigits) {
  const struct {
    std::uint8_t byte;
    std::string_view text;
  } cases[] = {{0, "00"}, {10, "0A"}, {15, "0F"}, {16, "10"}, {192, "C0"}, {255, "FF"}};
  for (const auto& c : cases) {
    const auto digits = HexByte(c.byte);
    EXPECT_EQ(std::string_view(digits.data(), 2), c.text);
    EXPECT_EQ(HexVal(std::string_view(digits.data(), 2)), c.byte);
  }
}

}  // namespace
}  // namespace tovrik
