#include <gtest/gtest.h>

#include "decoding/satnogs_csv_reader.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

using testing::SatnogsLine;
using testing::WorkedExample;

const std::string kT1 = "2018-12-22 20:15:31", kT2 = "2018-12-22 20:15:32",
                  kT3 = "2018-12-22 20:15:33";
const std::string kHex = std::string(testing::kWorkedExampleHex);

std::vector<std::string> RxTimes(const LoadState& state) {
  std::vector<std::string> times;
  for (const auto& r : state.Records) times.emplace_back(r.RxTime());
  return times;
}

TEST(SatnogsCsv, SplitsLinesAtCrLfOrLfAndWorksThemLastToFirst) {
  const std::string a = kT3 + "|" + kHex, b = kT2 + "|" + kHex, c = kT1 + "|" + kHex;
  const struct {
    const char* name;
    std::string text;
    std::int32_t totalRecords;
    std::vector<std::string> rxTimes;  // in store order
  } cases[] = {
      {"CR LF", a + "\r\n" + b + "\r\n" + c + "\r\n", 3, {kT1, kT2, kT3}},
      {"last line without line end", a + "\r\n" + b + "\r\n" + c, 3, {kT1, kT2, kT3}},
      {"LF alone", a + "\n" + b + "\n" + c + "\n", 3, {kT1, kT2, kT3}},
      {"mixed", a + "\n" + b + "\r\n" + c, 3, {kT1, kT2, kT3}},
      {"a header line", "time|frame\r\n" + a + "\r\n", 2, {kT3}},
      {"blank lines", "\r\n\r\n" + a + "\r\n\r\n", 4, {kT3}},
      {"one line end", "\r\n", 1, {}},
      {"empty file", "", -1, {}},
      {"a line of only |", "|", 1, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    LoadState state;
    const ReadResult result = DecodeSatnogsText(test.text, state);
    EXPECT_TRUE(result.ok() || test.text.empty());
    EXPECT_EQ(state.TotalRecords, test.totalRecords);
    EXPECT_EQ(RxTimes(state), test.rxTimes);
  }
}

TEST(SatnogsCsv, TheFirstLineWorkedLastLeavesItsTimeAsTheLatest) {
  LoadState state;
  DecodeSatnogsText("time,frame,observer and more\r\n" + SatnogsLine(kT3, WorkedExample()), state);
  EXPECT_EQ(state.LastRxTime, "time,frame,observer");
}

TEST(SatnogsCsv, DecodesHexFieldsOf91To93Digits) {
  const struct {
    std::string hex;
    bool decoded;
  } cases[] = {
      {kHex, true},
      {kHex.substr(0, 90) + "7", true},  // a lone last digit stands alone
      {kHex + "F", true},                // the 93rd digit is ignored
      {kHex.substr(0, 90), false},
      {kHex + "00", false},
      {kHex + "|", true},
      {kHex + "||Station-1", true},  // fields that newer exports append
      {kHex + "|x|y|z", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    LoadState state;
    DecodeSatnogsText(kT3 + "|" + c.hex + "\r\n", state);
    ASSERT_EQ(state.RecordCount(), c.decoded ? 1u : 0u);
    if (c.decoded) {
      EXPECT_EQ(state.Records[0].RxTime(), kT3);
    }
  }
  EXPECT_EQ(SatnogsHexField(kT3 + "|" + kHex.substr(0, 90) + "7"), kHex.substr(0, 90) + "7");
}

TEST(SatnogsCsv, ReadsHexPairsAsHexValDoes) {
  std::string lower = kHex;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
  std::string odd = kHex;
  odd.replace(2 * 36, 2, "G7");  // battery voltage byte: a pair starting with G reads 0
  std::string blank = kHex;
  blank.replace(2 * 37, 2, " 9");  // battery current byte: blank then digit reads 9
  LoadState state;
  DecodeSatnogsText(kT1 + "|" + lower + "\n" + kT2 + "|" + odd + "\n" + kT3 + "|" + blank, state);
  ASSERT_EQ(state.RecordCount(), 3u);
  EXPECT_DOUBLE_EQ(state.Records[2].Values[0], 7.45);  // lower case, from the first line
  EXPECT_DOUBLE_EQ(state.Records[1].Values[0], 3.0);
  EXPECT_DOUBLE_EQ(state.Records[0].Values[1], 9);
}

TEST(SatnogsCsv, ReportsProgressCountingDownAndStopsWhenAsked) {
  std::string text;
  const int lines = 10000;
  for (int i = 0; i < lines; ++i) text += SatnogsLine(kT1, WorkedExample()) + "\r\n";
  LoadState state;
  std::vector<std::int64_t> reports;
  DecodeSatnogsText(text, state, [&](std::int64_t k) {
    reports.push_back(k);
    return true;
  });
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(), lines - 1);
  EXPECT_TRUE(std::is_sorted(reports.rbegin(), reports.rend()));
  EXPECT_EQ(state.RecordCount(), static_cast<std::size_t>(lines));

  LoadState stopped;
  EXPECT_TRUE(DecodeSatnogsText(text, stopped, [](std::int64_t) { return false; }).cancelled);
}

TEST(SatnogsCsv, LongLinesAcrossChunksCostNoMoreThanTheirStart) {
  testing::TempDir dir;
  const std::string huge(3 << 20, 'A');  // spans several read chunks
  const auto file =
      dir.Write("x.csv", SatnogsLine(kT1, WorkedExample()) + "\r\n" + huge + "\r\n" + kT2 + "|" +
                             huge + "\r\n" + SatnogsLine(kT3, WorkedExample()) + "\r\n" + huge);
  LoadState state;
  const ReadResult result = DecodeSatnogsCsv(file, state);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(state.TotalRecords, 5);
  EXPECT_EQ(RxTimes(state), (std::vector<std::string>{kT3, kT1}));
}

TEST(SatnogsCsv, AnUnreadableFileCountsAsEmpty) {
  testing::TempDir dir;
  LoadState state;
  state.TotalRecords = 7;
  const ReadResult result = DecodeSatnogsCsv(dir / "missing.csv", state);
  EXPECT_FALSE(result.opened);
  EXPECT_EQ(state.TotalRecords, -1);
}

}  // namespace
}  // namespace tovrik
