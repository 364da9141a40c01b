// The one-beacon text report: a title, the seven channels as the window shows them, and the
// line and beacon counts of the load.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/channels.h"

namespace tovrik {

// The title line ends with the maker's credit; the line is as long as the rule below it.
inline constexpr std::string_view kReportTitle = "TOVRIK  Telemetry Decoder   ";
inline constexpr std::string_view kMakerCredit = "(c) 2018 VELSAR Radio Lab";  // 25 characters
inline constexpr std::size_t kReportRuleLength = 53;

// `text` padded on the right with spaces to `width` characters; longer texts stay as they are.
std::string PadRight(std::string_view text, std::size_t width);

struct ReportContent {
  std::array<std::string, kChannelCount> captions;  // the option buttons' captions
  std::array<std::string, kChannelCount> values;    // the value boxes as displayed
  std::array<std::string, kChannelCount> units;     // the unit labels
  std::int64_t totalRecords = 0;                    // lines of the last SatNOGS export
  std::int64_t recordCount = 0;                     // records of the load
};

// The 13 lines of the report, each ended by CR LF.
std::string FormatTlmReport(const ReportContent& content);

}  // namespace tovrik
