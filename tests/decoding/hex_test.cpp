// Tests of reading hex texts as the SatNOGS reader reads each byte pair, one at a time and
// in runs.
#include "decoding/hex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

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

// The bytes HexVal gives for each pair of `digits`.
std::vector<std::uint8_t> PairByPair(std::string_view digits) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(HexVal(digits.substr(i, 2))));
  return bytes;
}

// Runs of any length are read sixteen digits a step with the last step overlapping: every
// digit of either case must be read as HexVal reads it, and any other character anywhere,
// those next to the digits' and letters' ranges above all, must fail the run.
TEST(PlainHexBytes, ReadsPlainDigitPairsAndRefusesAnyOtherCharacter) {
  const std::string_view kAllDigits = "0123456789abcdefABCDEF";
  const std::string_view kNoDigits("/:@G`gx \t\x10\x19\x7F\xB0\xC1\xE6\0|", 17);
  for (const std::size_t bytes : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 46u, 64u}) {
    SCOPED_TRACE(testing::Message() << bytes << " bytes");
    std::string digits;
    for (std::size_t i = 0; i < 2 * bytes; ++i) digits += kAllDigits[(i * 7 + bytes) % 22];
    std::vector<std::uint8_t> out(bytes);
    ASSERT_TRUE(PlainHexBytes(digits, out));
    EXPECT_EQ(out, PairByPair(digits));
    EXPECT_FALSE(PlainHexBytes(digits + "0", out));  // not two digits a byte
    EXPECT_FALSE(PlainHexBytes(digits.substr(1), out));
    for (std::size_t at = 0; at < digits.size(); ++at) {
      std::string odd = digits;
      odd[at] = kNoDigits[at % kNoDigits.size()];
      EXPECT_FALSE(PlainHexBytes(odd, out)) << "'" << odd[at] << "' at " << at;
    }
  }
  std::vector<std::uint8_t> none;
  EXPECT_TRUE(PlainHexBytes("", none));
}

TEST(PlainHexBytes, ReadsEveryByteValueInEitherCase) {
  std::string upper, lower;
  std::vector<std::uint8_t> expected;
  for (int b = 0; b < 256; ++b) {
    const auto pair = HexByte(static_cast<std::uint8_t>(b));
    upper.append(pair.data(), 2);
    lower += static_cast<char>(std::tolower(pair[0]));
    lower += static_cast<char>(std::tolower(pair[1]));
    expected.push_back(static_cast<std::uint8_t>(b));
  }
  std::vector<std::uint8_t> out(256);
  ASSERT_TRUE(PlainHexBytes(upper, out));
  EXPECT_EQ(out, expected);
  ASSERT_TRUE(PlainHexBytes(lower, out));
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace tovrik
