// The one-beacon text report: see tlm_report.h.
#include "export/tlm_report.h"

namespace tovrik {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kCaptionWidth = 20;

}  // namespace

// Texts longer than `width` are returned unchanged, never cut.
std::string PadRight(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

std::string FormatTlmReport(const ReportContent& content) {
  std::string report;
  // The title and credit make up the first line, followed by a rule of "=" characters as long as
  // that line.
  report.append(kReportTitle).append(kMakerCredit).append(kLineEnd);
  report.append(kReportRuleLength, '=').append(kLineEnd);
  report.append(kLineEnd);
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    // Captions are padded to 20 columns so that the values line up, e.g. "Batt Voltage" plus 8
    // spaces; a longer caption pushes its value to the right.
    report.append(PadRight(content.captions[i], kCaptionWidth))
        .append(content.values[i])
        .append(" ")
        .append(content.units[i])
        .append(kLineEnd);
  }
  report.append(kLineEnd);
  // The counts are printed as plain integers, e.g. "valid TLM: 412".
  report.append("Total SATNOGS records: ").append(std::to_string(content.totalRecords));
  report.append(kLineEnd);
  report.append("valid TLM: ").append(std::to_string(content.recordCount)).append(kLineEnd);
  return report;
}

}  // namespace tovrik
