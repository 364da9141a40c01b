// The CSV export of a load: a header line and one line per record, fields each followed by
// ";", lines ended by CR LF, nothing quoted. Shared by the window and the command line.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "decoding/channels.h"
#include "decoding/load_state.h"
#include "export/atomic_file.h"

namespace tovrik {

struct CsvOptions {
  bool full = false;  // also call signs and on-board time, values with 2 decimals
  std::string decimalSeparator = ".";
};

// "time;Batt Voltage;...;Battery Temperature;\r\n" (with --full, "time;callsigns;obc time;...").
std::string CsvHeader(const CsvOptions& options);

// Formats the records of a load as CSV lines, appending to a buffer. Each channel has 256
// possible values, so their texts are formatted once, when the writer is made.
class CsvLineWriter {
 public:
  explicit CsvLineWriter(const CsvOptions& options);
  void AppendLine(std::string& out, const TelemetryRecord& record) const;

 private:
  struct ValueText {
    std::array<char, 30> text{};
    std::uint8_t length = 0;
  };
  bool full_;
  std::array<std::array<ValueText, 256>, kChannelCount> values_;
};

// Writes the whole export of `state` to `path` through a temporary file.
WriteResult WriteCsvExport(const std::filesystem::path& path, const LoadState& state,
                           const CsvOptions& options = {});

}  // namespace tovrik
