// Tests of the SatNOGS export reader: lines, frame fields, stations, reading backwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "base/trim.h"
#include "decoding/backward_lines.h"
#include "decoding/hex.h"
#include "decoding/satnogs_csv_reader.h"
#include "support/fixtures.h"
#include "support/kiss_streams.h"

namespace tovrik {
namespace {

using testing::SatnogsLine;
using testing::WorkedExample;

const std::string kT1 = "2018-12-22 20:15:31", kT2 = "2018-12-22 20:15:32",
                  kT3 = "2018-12-22 20:15:33";
const std::string kHex = std::string(testing::kWorkedExampleHex);

std::vector<std::string> RxTimes(const LoadState& state) {
  std::vector<std::string> times;
  for (const auto& r : state.Records) times.emplace_back(state.RxTime(r));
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
      EXPECT_EQ(state.RxTime(state.Records[0]), kT3);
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

// Fault: a CR at the very end of the file stayed in the last line, whose hex field then
// read one digit longer: 90 digits and a CR made a beacon of a line that holds none.
TEST(SatnogsCsv, ACrAtTheEndOfTheFileEndsTheLastLineAsCrLfDoes) {
  const std::string beacon = kT3 + "|" + kHex, short90 = kT2 + "|" + kHex.substr(0, 90),
                    odd91 = kT1 + "|" + kHex.substr(0, 90) + "7";
  for (const std::string& text :
       {beacon, short90, odd91, beacon + "\r\n" + short90, short90 + "\n" + odd91, std::string()}) {
    SCOPED_TRACE(text);
    LoadState withCrLf, withCr;
    DecodeSatnogsText(text + "\r\n", withCrLf);
    DecodeSatnogsText(text + "\r", withCr);
    EXPECT_EQ(RxTimes(withCr), RxTimes(withCrLf));
    EXPECT_EQ(withCr.TotalRecords, withCrLf.TotalRecords);
    EXPECT_EQ(withCr.LastRxTime, withCrLf.LastRxTime);
  }
  LoadState state;
  DecodeSatnogsText(short90 + "\r", state);
  EXPECT_EQ(state.RecordCount(), 0u);
}

// Fault: the frame field ran to the next "|" after its first character, so a line whose 21st
// character is "|" («2018-12-22 20:15:33Z|HEX») gave a shifted, wrong beacon.
TEST(SatnogsCsv, TheFrameFieldEndsAtTheFirstBarFromItsFirstCharacterOn) {
  EXPECT_EQ(SatnogsHexField(kT3 + "Z|" + kHex), "");
  EXPECT_EQ(SatnogsHexField(kT3 + "||" + kHex), "");
  EXPECT_EQ(SatnogsHexField(kT3 + "|" + kHex + "|x"), kHex);
  LoadState state;
  DecodeSatnogsText(kT3 + "Z|" + kHex + "\r\n" + kT2 + "|" + kHex + "\r\n", state);
  EXPECT_EQ(RxTimes(state), (std::vector<std::string>{kT2}));
}

// Each beacon keeps the station that heard it: the line's last non-empty field after the
// frame, or the network's name when the line names none.
TEST(SatnogsCsv, KeepsTheObserverOfEachLineAsItsStation) {
  const struct {
    std::string tail;
    std::string_view observer;
  } cases[] = {
      {"", ""},
      {"|", ""},
      {"|DL1ABC-JN58", "DL1ABC-JN58"},
      {"|0|DL1ABC-JN58| ", "DL1ABC-JN58"},
      {"|DL1ABC-JN58||", "DL1ABC-JN58"},
      {"| OK1XYZ-JO70 |2", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(SatnogsObserver(kT3 + "|" + kHex + c.tail), c.observer);
  }
  LoadState state;
  DecodeSatnogsText(kT3 + "|" + kHex + "|OK1XYZ-JO70\r\n" + kT2 + "|" + kHex + "\r\n" + kT1 + "|" +
                        kHex + "|OK1XYZ-JO70\r\n",
                    state);
  ASSERT_EQ(state.RecordCount(), 3u);
  const auto name = [&](std::size_t i) { return state.stations.Name(state.Records[i].Station()); };
  EXPECT_EQ(name(0), "OK1XYZ-JO70");
  EXPECT_EQ(name(1), kSatnogsStation);
  EXPECT_EQ(state.Records[2].Station(), state.Records[0].Station());
  EXPECT_EQ(state.Records[0].RxMillis(), std::nullopt);
}

// The reader against its rules written out plainly, on an export rich in odd lines: the hex
// field runs from the 21st character to the first bar, 91 to 93 digits of it hold a beacon,
// each byte is what HexVal reads of its pair, and the station is the last non-empty field
// after it, trimmed.
TEST(SatnogsCsv, ReadsAnExportWithOddLinesAsItsRulesSay) {
  const std::string text = testing::RandomSatnogsExport(11, 4000);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = std::string_view(text).substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  LoadState expected;
  std::vector<std::string> stations;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->size() <= 20) continue;
    const std::string_view hex = line->substr(20, line->find('|', 20) - 20);
    if (hex.size() < 91 || hex.size() > 93) continue;
    std::array<std::uint8_t, kBeaconLength> frame;
    for (std::size_t i = 0; i < kBeaconLength; ++i)
      frame[i] = static_cast<std::uint8_t>(HexVal(hex.substr(2 * i, 2)));
    TelemetryRecord& want = expected.Records.emplace_back();
    DecodeBeaconInto(frame, expected.texts, want);
    expected.texts.SetRxTime(want, line->substr(0, 19));
    std::string station(kSatnogsStation);
    std::string_view rest = line->substr(20 + hex.size());
    for (std::size_t bar; !rest.empty(); rest = rest.substr(0, bar)) {
      bar = rest.rfind('|');
      const std::string_view field = Trim(rest.substr(bar + 1));
      if (!field.empty()) {
        station = field;
        break;
      }
      if (bar == std::string_view::npos) break;
    }
    stations.push_back(station);
  }
  LoadState state;
  DecodeSatnogsText(text, state);
  ASSERT_EQ(state.RecordCount(), expected.RecordCount());
  ASSERT_GT(expected.RecordCount(), 3000u);
  for (std::size_t i = 0; i < expected.RecordCount(); ++i) {
    const TelemetryRecord& want = expected.Records[i];
    SCOPED_TRACE(::testing::Message() << "record " << i << " at " << expected.RxTime(want));
    const TelemetryRecord& record = state.Records[i];
    EXPECT_EQ(state.RxTime(record), expected.RxTime(want));
    EXPECT_EQ(state.Callsigns(record), expected.Callsigns(want));
    EXPECT_EQ(record.ObcSeconds(), want.ObcSeconds());
    EXPECT_EQ(record.Values, want.Values);
    EXPECT_EQ(state.stations.Name(record.Station()), stations[i]);
  }
}

// The file is read backwards in blocks; a consumer may take the records out after each
// block, so that a big export never sits in memory whole.
TEST(SatnogsCsv, ReadsAFileBackwardsAndLetsTheRecordsBeTakenAsTheyCome) {
  testing::TempDir dir;
  std::string text;
  for (int i = 0; i < 30000; ++i) {
    text += (i % 3 == 0 ? kT1 : i % 3 == 1 ? kT2 : kT3) + "|" + kHex + (i % 2 ? "\r\n" : "\n");
    if (i % 7000 == 0) text += std::string(BackwardLineSplitter::kMaxKeptLine * 3, 'A') + "\n";
  }
  const auto file = dir.Write("big.csv", text + "2018-12-22 20:15:39|" + kHex + "\r");
  LoadState whole;
  ASSERT_TRUE(DecodeSatnogsText(text + "2018-12-22 20:15:39|" + kHex + "\r", whole).ok());

  LoadState drained;
  std::vector<std::string> times;
  int calls = 0;
  const ReadResult result = DecodeSatnogsCsv(file, drained, {}, [&] {
    ++calls;
    for (const auto& r : drained.Records) times.emplace_back(drained.RxTime(r));
    drained.Records.clear();
    return true;
  });
  EXPECT_TRUE(result.ok());
  EXPECT_GT(calls, 2);  // one for each block of 1 MiB and one at the end
  EXPECT_EQ(times, RxTimes(whole));
  EXPECT_EQ(times.front(), "2018-12-22 20:15:39");
  EXPECT_EQ(drained.TotalRecords, whole.TotalRecords);
  EXPECT_EQ(drained.LastRxTime, kT1);

  LoadState stopped;
  EXPECT_TRUE(DecodeSatnogsCsv(file, stopped, {}, [] { return false; }).cancelled);
}

TEST(BackwardLineSplitter, GivesTheLinesLastFirstWhateverTheBlocks) {
  const std::string longLine(BackwardLineSplitter::kMaxKeptLine + 5, 'x');
  std::string everyLength;  // line ends at every place of the 64-byte steps the search takes
  std::vector<std::string> lengths;
  for (std::size_t n = 0; n <= 70; ++n) {
    lengths.push_back(std::string(n, static_cast<char>('a' + n % 26)));
    everyLength += lengths.back() + (n % 3 == 0 ? "\r\n" : "\n");
  }
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // first to last
  } cases[] = {
      {"CR LF and LF", "a\r\nb\nc", {"a", "b", "c"}},
      {"final line end", "a\r\nb\n", {"a", "b"}},
      {"a CR ends the text", "a\nb\r", {"a", "b"}},
      {"only CR", "\r", {""}},
      {"only LF", "\n", {""}},
      {"blank lines", "\r\n\n\r\n", {"", "", ""}},
      {"CR inside a line stays", "a\rb\nc\r\r\n", {"a\rb", "c\r"}},
      {"empty text", "", {}},
      {"a long line keeps its start",
       "a\n" + longLine + "yz\r\nb",
       {"a", longLine.substr(0, BackwardLineSplitter::kMaxKeptLine), "b"}},
      {"a line one CR longer than kept",
       "a\n" + longLine.substr(5) + "\r",
       {"a", longLine.substr(5)}},
      {"lines of every length up to 70", everyLength, lengths},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> expected(c.lines.rbegin(), c.lines.rend());
    // Every cut into two blocks, then blocks of a byte.
    for (std::size_t cut = 0; cut <= c.text.size() + 1; ++cut) {
      BackwardLineSplitter splitter;
      std::vector<std::string> lines;
      auto onLine = [&](std::string_view line) {  // a line's start is all that counts
        lines.emplace_back(line.substr(0, BackwardLineSplitter::kMaxKeptLine));
        return true;
      };
      if (cut <= c.text.size()) {
        splitter.Feed(std::string_view(c.text).substr(cut), onLine);
        splitter.Feed(std::string_view(c.text).substr(0, cut), onLine);
      } else {
        for (std::size_t i = c.text.size(); i > 0; --i)
          splitter.Feed(std::string_view(c.text).substr(i - 1, 1), onLine);
      }
      splitter.Finish(onLine);
      EXPECT_EQ(lines, expected) << "cut at " << cut;
    }
  }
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
