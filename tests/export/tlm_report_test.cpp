// Tests of the one-beacon text report.
#include "export/tlm_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace tovrik {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // Each found CR LF ends one line, and the search resumes two characters past it; text after the
  // last CR LF is not returned as a line.
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(text.substr(from, end - from));
  }
  // If the text does not end in CR LF, `from` stops short of its size and this expectation fails.
  EXPECT_EQ(from, text.size()) << "every line ends in CR LF";
  return lines;
}

// Captions and units come from the channel table; the values are fixed strings, so the report's
// layout is checked on its own.
ReportContent Content() {
  ReportContent content;
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    content.captions[i] = kChannels[i].caption;
    content.units[i] = kChannels[i].unit;
  }
  content.values = {"7.45", "120.00", "25.00", "50.00", "21.25", "-2.25", "10.00"};
  content.totalRecords = 120;
  content.recordCount = 80;
  return content;
}

// Captions are padded to 20 characters: "Batt Voltage" (12) gets 8 spaces and "Battery
// Temperature" (19) gets one, followed by the value, a space and the unit.
TEST(TlmReport, HasThirteenLinesWithTitlePaddedCaptionsAndCounters) {
  const auto lines = Lines(FormatTlmReport(Content()));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0].size(), 53u);
  EXPECT_TRUE(lines[0].starts_with("TOVRIK  Telemetry Decoder   "));
  EXPECT_EQ(lines[1], std::string(53, '='));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Batt Voltage        7.45 V");
  EXPECT_EQ(lines[5], "3V3 Bus Current     25.00 mA");
  EXPECT_EQ(lines[9], "Battery Temperature 10.00 C");
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], "Total SATNOGS records: 120");
  EXPECT_EQ(lines[12], "valid TLM: 80");
}

// Empty values leave the padded caption followed by " V"; the counters are printed signed, so -1
// stays -1.
TEST(TlmReport, EmptyValueBoxesAndNegativeCounts) {
  ReportContent content = Content();
  content.values = {};
  content.totalRecords = -1;
  content.recordCount = 0;
  const auto lines = Lines(FormatTlmReport(content));
  EXPECT_EQ(lines[3], "Batt Voltage         V");
  EXPECT_EQ(lines[11], "Total SATNOGS records: -1");
  EXPECT_EQ(lines[12], "valid TLM: 0");
}

// PadRight never cuts a text longer than the width.
TEST(PadRight, PadsShortTextsAndLeavesLongOnes) {
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("abcd", 4), "abcd");
  EXPECT_EQ(PadRight("abcde", 4), "abcde");
  EXPECT_EQ(PadRight("", 2), "  ");
}

}  // namespace
}  // namespace tovrik
