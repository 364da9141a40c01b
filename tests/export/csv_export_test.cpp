// Tests of the CSV export's header and lines.
#include "export/csv_export.h"

#include <gtest/gtest.h>

#include "base/number_format.h"
#include "decoding/kiss_reader.h"
#include "support/fixtures.h"

namespace tovrik {
namespace {

// A record whose texts go into `texts`.
TelemetryRecord Record(RecordTexts& texts, std::string_view rxTime, std::array<std::uint8_t, 7> raw,
                       std::optional<std::uint32_t> obc = std::nullopt) {
  // Rx time and callsigns are stored through `texts`, the same RecordTexts the tests later pass to
  // AppendLine, so it must outlive the returned record.
  TelemetryRecord r;
  texts.SetRxTime(r, rxTime);
  r.Values.raw = raw;
  texts.SetCallsigns(r, "CQ     -> SAT1  ");
  // With the default nullopt, the record has no on-board time, and a full line leaves that field
  // empty.
  r.SetObcSeconds(obc);
  return r;
}

// The default options write one decimal with "." and no callsign or on-board time columns.
TEST(CsvExport, WritesTheHeaderAndOneLinePerRecord) {
  CsvOptions options;
  CsvLineWriter writer(options);
  RecordTexts texts;
  std::string lines;
  // 7.35 V, 120 mA, 25 mA, 50 mA, 21.25 C, -2.25 C, 10 C; then 7.05 V, 0, 0, 0, 21.75 C,
  // -15 C, 48.75 C.
  writer.AppendLine(lines, Record(texts, "2018-12-22 20:15:33", {87, 120, 1, 2, 145, 51, 100}),
                    texts);
  // An empty rx time gives a line that starts with the separator ";".
  writer.AppendLine(lines, Record(texts, "", {81, 0, 0, 0, 147, 0, 255}), texts);
  EXPECT_EQ(CsvHeader(options),
            "time;Batt Voltage;Batt Current;3V3 Bus Current;5V Bus Current;COMM Temperature;"
            "EPS Temperature;Battery Temperature;\r\n");
  // Rounding to one decimal takes 7.35 to 7.4, 21.25 to 21.3, -2.25 to -2.3 and 48.75 to 48.8;
  // every line, the header included, ends in ";" and CR LF.
  EXPECT_EQ(lines,
            "2018-12-22 20:15:33;7.4;120.0;25.0;50.0;21.3;-2.3;10.0;\r\n"
            ";7.1;0.0;0.0;0.0;21.8;-15.0;48.8;\r\n");
}

TEST(CsvExport, FullLinesAddCallSignsAndOnBoardTimeWithTwoDecimals) {
  // Full lines add the callsigns and on-board time columns and print two decimals, here with ","
  // as the separator.
  CsvOptions options{.full = true, .decimalSeparator = ","};
  CsvLineWriter writer(options);
  RecordTexts texts;
  std::string lines;
  // Raw 89 is expected as 7,45 V and raw 4 in the 3V3 channel as 100,00 mA; the on-board seconds
  // 43200 are expected as "2000-01-02 00:00:00".
  writer.AppendLine(
      lines, Record(texts, "2018-12-22 20:15:33", {89, 120, 4, 2, 145, 51, 100}, 43200), texts);
  // A record without on-board time leaves that field empty (";;"); all-zero raw bytes are expected
  // as 3,00 V and -15,00 C.
  writer.AppendLine(lines, Record(texts, "x", {0, 0, 0, 0, 0, 0, 0}), texts);
  EXPECT_TRUE(CsvHeader(options).starts_with("time;callsigns;obc time;Batt Voltage;"));
  EXPECT_EQ(lines,
            "2018-12-22 20:15:33;CQ     -> SAT1  ;2000-01-02 00:00:00;7,45;120,00;100,00;50,00;"
            "21,25;-2,25;10,00;\r\n"
            "x;CQ     -> SAT1  ;;3,00;0,00;0,00;0,00;-15,00;-15,00;-15,00;\r\n");
}

// Checks all 256 raw bytes in every channel against FormatFixed(ConvertChannel(...)), with one
// decimal for plain lines and two for full ones.
TEST(CsvExport, EveryChannelValueIsFormattedAsFormatFixedFormatsIt) {
  for (const bool full : {false, true}) {
    CsvLineWriter writer(CsvOptions{.full = full, .decimalSeparator = ","});
    RecordTexts texts;
    for (int raw = 0; raw < 256; ++raw) {
      const auto r = static_cast<std::uint8_t>(raw);
      std::string line;
      writer.AppendLine(line, Record(texts, "t", {r, r, r, r, r, r, r}), texts);
      std::string expected = full ? "t;CQ     -> SAT1  ;;" : "t;";
      for (std::size_t c = 0; c < kChannelCount; ++c) {
        expected += FormatFixed(ConvertChannel(c, r), full ? 2 : 1, ",") + ";";
      }
      // ASSERT stops at the first raw byte that differs; the streamed value names it.
      ASSERT_EQ(line, expected + "\r\n") << raw;
    }
  }
}

// Two KISS loads into one LoadState give two records; the export must list them in the order they
// were decoded.
TEST(CsvExport, WritesAWholeLoadInStoreOrder) {
  testing::TempDir dir;
  LoadState state;
  DecodeKissBytes(testing::Concat({testing::KissTimeFrame("2018-12-22 20:15:33"),
                                   testing::KissDataFrame(testing::WorkedExample())}),
                  state);
  DecodeKissBytes(testing::Concat({testing::KissTimeFrame("2018-12-22 20:16:33"),
                                   testing::KissDataFrame(testing::Beacon({0, 0, 0, 0, 0, 0, 0}))}),
                  state);
  ASSERT_TRUE(WriteCsvExport(dir / "a_my.csv", state).ok);
  const std::string text = testing::ReadFile(dir / "a_my.csv");
  // Skips the header written with default options and compares only the record lines.
  EXPECT_EQ(text.substr(CsvHeader({}).size()),
            "2018-12-22 20:15:33;7.5;120.0;100.0;50.0;21.3;-2.3;10.0;\r\n"
            "2018-12-22 20:16:33;3.0;0.0;0.0;0.0;-15.0;-15.0;-15.0;\r\n");

  // A state with no records still gives a file that holds just the header.
  ASSERT_TRUE(WriteCsvExport(dir / "empty_my.csv", LoadState{}).ok);
  EXPECT_EQ(testing::ReadFile(dir / "empty_my.csv"), CsvHeader({}));
}

}  // namespace
}  // namespace tovrik
